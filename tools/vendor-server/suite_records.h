/*
 * Plain structs hold suites and runs in memory, and a json::Record or json::UnitEnum
 * specialization gives each struct and enum its JSON names. SuiteInput sits inside SuiteAnswer,
 * and SuiteRunSummary inside SuiteRunRecord; json::flatten joins each pair through a take and a
 * copy function, so the inner members stand beside the outer ones in the JSON. A member added to a
 * struct needs an entry in its Record as well, or the JSON side has no name for it.
 */
#pragma once
// Suites and their runs, in the shapes the desktop client reads and sends.
// A suite is its settings (SuiteInput, the body of create and update) plus
// the server's own members; a run is its summary plus the stored results.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/request_run_json.h"
#include "core/run/run_summary_json.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::vendor_server {

// The order of the enumerators in these four enums matches the name arrays further down. Insert or
// move one here and its name must move with it.
enum class NotifyPolicy { every_failure, on_change, always, never };
enum class RunStatus { running, passed, failed, error, interrupted };
enum class RunTrigger { schedule, manual };
enum class NotificationStatus { sent, not_needed, failed, disabled, throttled };

using DataRow = std::map<std::string, std::string>;

// Settings a client may change. The schedule is kept as cron text and parsed when an answer is
// built, so a text that does not parse can sit here and simply yields no next run. Being enabled
// without a schedule also yields none.
struct SuiteInput {
    std::string name;
    std::optional<text::Uuid> environment_id;
    // No value and an empty list are two different states, so test the optional before reading the
    // list.
    std::optional<std::vector<text::Uuid>> request_ids;
    std::uint32_t iterations = 0;
    std::vector<DataRow> data;
    std::uint32_t delay_ms = 0;
    std::optional<std::string> schedule;
    bool enabled = false;
    std::vector<std::string> recipients;
    NotifyPolicy notify = NotifyPolicy::never;
};

// The short form of a run that goes into a suite's answer. suite_answer fills it by position, so
// the order of the members matters.
struct LastRun {
    text::Uuid id;
    RunStatus status = RunStatus::running;
    std::optional<text::DateTime> finished_at;
    std::optional<run::RunSummary> summary;
};

// The suite's answer; the list of a project's suites holds the same records
// (the client's list entries skip "data").
struct SuiteAnswer {
    // suite_answer fills this struct by position. The three ids share a type, so swapping two of
    // them would still compile and give wrong answers.
    text::Uuid id;
    text::Uuid workspace_id;
    text::Uuid project_id;
    SuiteInput input;
    // Worked out for each answer and not stored in Suite, because it depends on the current time.
    std::optional<text::DateTime> next_run_at;
    std::optional<LastRun> last_run;
    std::int64_t version = 0;
    text::Uuid updated_by;
    text::DateTime updated_at;
};

// One request's outcome within an iteration. count_results reads the error, the response and the
// tests from run; the other two members do not affect the counters.
struct StoredResult {
    std::uint32_t iteration = 0;
    run::RequestRun run;
    bool body_truncated = false;
};

// A run starts with the defaults here: running, with no finish time and no counters. finish_run
// later sets the status, finish time, counters, error and notification on the same record, so
// readers must expect the optionals to be empty before that.
struct SuiteRunSummary {
    text::Uuid id;
    text::Uuid suite_id;
    RunTrigger trigger = RunTrigger::manual;
    std::optional<text::Uuid> triggered_by;
    RunStatus status = RunStatus::running;
    std::optional<text::DateTime> scheduled_for;
    text::DateTime started_at;
    std::optional<text::DateTime> finished_at;
    std::optional<run::RunSummary> summary;
    std::optional<std::string> error;
    std::vector<std::string> warnings;
    // finish_run writes not_needed here whatever the suite's notify policy says.
    std::optional<NotificationStatus> notification;
    std::optional<std::string> notification_error;
};

// One run with its results, as the server keeps it and answers it.
struct SuiteRunRecord {
    // The run's own id and its suite's id are in here: State::run searches by summary.id, and the
    // latest run of a suite is found by summary.suite_id.
    SuiteRunSummary summary;
    text::Uuid workspace_id;
    text::Uuid project_id;
    std::optional<std::int64_t> project_version;
    std::optional<std::string> environment_name;
    std::vector<StoredResult> results;
};

// Entries are summaries, so the stored results and the project version of a run are not part of a
// page.
struct RunsPage {
    std::vector<SuiteRunSummary> runs;
    std::optional<text::Uuid> next_before;
};

struct RunStarted {
    text::Uuid run_id;
};

struct SchedulePreview {
    std::string timezone;
    std::vector<std::string> next;
};

// The two functions flatten needs for SuiteInput. This one moves the strings and lists out, so the
// argument must not be read afterwards.
inline SuiteInput take_input(SuiteInput&& input) {
    return std::move(input);
}
// Takes a const reference and leaves the source whole, for a suite that is still in use after its
// answer is written.
inline SuiteInput copy_input(const SuiteInput& input) {
    return input;
}
// The same pair for a run's summary: this one empties its argument, the next one copies.
inline SuiteRunSummary take_summary(SuiteRunSummary&& s) {
    return std::move(s);
}
inline SuiteRunSummary copy_summary(const SuiteRunSummary& s) {
    return s;
}

}  // namespace quorvane::vendor_server

namespace quorvane {

// The specializations stand in quorvane because C++ wants them in a namespace that encloses the
// json templates, which vendor_server does not. In each array the names follow the enumerators by
// position: on_change is the second, so it is "onChange". The array size must grow with the enum.
template <>
struct json::UnitEnum<vendor_server::NotifyPolicy> {
    static constexpr std::array<std::string_view, 4> names{"everyFailure", "onChange", "always", "never"};
};
template <>
struct json::UnitEnum<vendor_server::RunStatus> {
    static constexpr std::array<std::string_view, 5> names{"running", "passed", "failed", "error",
                                                           "interrupted"};
};
template <>
struct json::UnitEnum<vendor_server::RunTrigger> {
    static constexpr std::array<std::string_view, 2> names{"schedule", "manual"};
};
template <>
struct json::UnitEnum<vendor_server::NotificationStatus> {
    static constexpr std::array<std::string_view, 5> names{"sent", "notNeeded", "failed", "disabled",
                                                           "throttled"};
};

template <>
struct json::Record<vendor_server::SuiteInput> {
    using T = vendor_server::SuiteInput;
    // This text names the JSON shape, not always the C++ type: SuiteAnswer uses "struct Suite" and
    // SuiteRunRecord "struct SuiteRun".
    static constexpr std::string_view expecting = "struct SuiteInput";
    static constexpr auto fields = std::tuple{
        json::required("name", &T::name),
        json::optional("environmentId", &T::environment_id),
        json::optional("requestIds", &T::request_ids),
        json::required("iterations", &T::iterations),
        json::required("data", &T::data),
        json::required("delayMs", &T::delay_ms),
        json::optional("schedule", &T::schedule),
        json::required("enabled", &T::enabled),
        json::required("recipients", &T::recipients),
        json::required("notify", &T::notify),
    };
};

template <>
struct json::Record<vendor_server::LastRun> {
    using T = vendor_server::LastRun;
    static constexpr std::string_view expecting = "struct LastRun";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("status", &T::status),
        json::optional("finishedAt", &T::finished_at),
        json::optional("summary", &T::summary),
    };
};

template <>
struct json::Record<vendor_server::SuiteAnswer> {
    using T = vendor_server::SuiteAnswer;
    static constexpr std::string_view expecting = "struct Suite";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("workspaceId", &T::workspace_id),
        json::required("projectId", &T::project_id),
        json::optional("nextRunAt", &T::next_run_at),
        json::optional("lastRun", &T::last_run),
        json::required("version", &T::version),
        json::required("updatedBy", &T::updated_by),
        json::required("updatedAt", &T::updated_at),
    };
    // The settings are missing from the fields above because they come in through here. A name
    // used in both lists would clash in the one JSON object, so keep the two sets apart.
    static constexpr auto flatten = json::flatten<vendor_server::SuiteInput>(
        &T::input, vendor_server::take_input, vendor_server::copy_input);
};

template <>
struct json::Record<vendor_server::StoredResult> {
    using T = vendor_server::StoredResult;
    static constexpr std::string_view expecting = "struct StoredResult";
    static constexpr auto fields = std::tuple{
        json::required("iteration", &T::iteration),
        json::required("run", &T::run),
        json::required("bodyTruncated", &T::body_truncated),
    };
};

template <>
struct json::Record<vendor_server::SuiteRunSummary> {
    using T = vendor_server::SuiteRunSummary;
    static constexpr std::string_view expecting = "struct SuiteRunSummary";
    // Members that may be empty are nullable here, while LastRun marks its finishedAt and summary
    // optional. The two markers are not interchangeable, so keep each as it is when editing.
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("suiteId", &T::suite_id),
        json::required("trigger", &T::trigger),
        json::nullable("triggeredBy", &T::triggered_by),
        json::required("status", &T::status),
        json::nullable("scheduledFor", &T::scheduled_for),
        json::required("startedAt", &T::started_at),
        json::nullable("finishedAt", &T::finished_at),
        json::nullable("summary", &T::summary),
        json::nullable("error", &T::error),
        json::required("warnings", &T::warnings),
        json::nullable("notification", &T::notification),
        json::nullable("notificationError", &T::notification_error),
    };
};

template <>
struct json::Record<vendor_server::SuiteRunRecord> {
    using T = vendor_server::SuiteRunRecord;
    static constexpr std::string_view expecting = "struct SuiteRun";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &T::workspace_id),
        json::required("projectId", &T::project_id),
        json::optional("projectVersion", &T::project_version),
        json::optional("environmentName", &T::environment_name),
        json::required("results", &T::results),
    };
    // Brings in id, status and the other summary members beside workspaceId and results, so a full
    // run extends the shape of a page entry.
    static constexpr auto flatten = json::flatten<vendor_server::SuiteRunSummary>(
        &T::summary, vendor_server::take_summary, vendor_server::copy_summary);
};

template <>
struct json::Record<vendor_server::RunsPage> {
    using T = vendor_server::RunsPage;
    static constexpr std::string_view expecting = "struct RunsPage";
    static constexpr auto fields = std::tuple{
        json::required("runs", &T::runs),
        json::nullable("nextBefore", &T::next_before),
    };
};

template <>
struct json::Record<vendor_server::RunStarted> {
    using T = vendor_server::RunStarted;
    static constexpr std::string_view expecting = "struct RunStarted";
    static constexpr auto fields = std::tuple{json::required("runId", &T::run_id)};
};

template <>
struct json::Record<vendor_server::SchedulePreview> {
    using T = vendor_server::SchedulePreview;
    static constexpr std::string_view expecting = "struct SchedulePreview";
    static constexpr auto fields = std::tuple{
        json::required("timezone", &T::timezone),
        json::required("next", &T::next),
    };
};

}  // namespace quorvane
