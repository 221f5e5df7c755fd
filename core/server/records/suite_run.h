#pragma once
// Suite runs: a run without its results (the elements of a runs page), a
// run with its stored request results (the run's keys stand among its own
// in one object), and the small answers of starting a run and of a
// schedule preview.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/request_run.h"
#include "core/run/request_run_json.h"
#include "core/run/run_summary.h"
#include "core/run/run_summary_json.h"
#include "core/server/records/enums.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

struct SuiteRunSummary {
    text::Uuid id;
    text::Uuid suite_id;
    SuiteTrigger trigger = SuiteTrigger::manual;
    std::optional<text::Uuid> triggered_by;
    SuiteRunStatus status = SuiteRunStatus::running;
    std::optional<text::DateTime> scheduled_for;
    text::DateTime started_at;
    std::optional<text::DateTime> finished_at;
    std::optional<run::RunSummary> summary;
    std::optional<std::string> error;
    std::vector<std::string> warnings;
    std::optional<NotificationStatus> notification;
    std::optional<std::string> notification_error;
    friend bool operator==(const SuiteRunSummary&, const SuiteRunSummary&) = default;
};

// One request's run in one iteration, as the server stored it.
struct StoredResult {
    std::uint32_t iteration = 0;  // 0-based
    run::RequestRun run;
    bool body_truncated = false;  // the server kept the response body only in part
    friend bool operator==(const StoredResult&, const StoredResult&) = default;
};

struct SuiteRun {
    SuiteRunSummary summary;
    text::Uuid workspace_id;
    text::Uuid project_id;
    std::optional<std::int64_t> project_version;
    std::optional<std::string> environment_name;  // none: ran without one
    std::vector<StoredResult> results;
    friend bool operator==(const SuiteRun&, const SuiteRun&) = default;
};

struct RunsPage {
    std::vector<SuiteRunSummary> runs;
    // The `before` of the next page's call; none: this is the last page.
    std::optional<text::Uuid> next_before;
    friend bool operator==(const RunsPage&, const RunsPage&) = default;
};

struct RunStarted {
    text::Uuid run_id;
    friend bool operator==(const RunStarted&, const RunStarted&) = default;
};

struct SchedulePreview {
    std::string timezone;
    std::vector<std::string> next;  // date-time texts, passed on unparsed
    friend bool operator==(const SchedulePreview&, const SchedulePreview&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::SuiteRunSummary> {
    using T = server::records::SuiteRunSummary;
    static constexpr std::string_view expecting = "struct SuiteRunSummary";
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
struct json::Record<server::records::StoredResult> {
    using T = server::records::StoredResult;
    static constexpr std::string_view expecting = "struct StoredResult";
    static constexpr auto fields = std::tuple{
        json::required("iteration", &T::iteration),
        json::required("run", &T::run),
        json::required("bodyTruncated", &T::body_truncated),
    };
};

template <>
struct json::Record<server::records::SuiteRun> {
    using T = server::records::SuiteRun;
    static constexpr std::string_view expecting = "struct SuiteRun";
    static constexpr auto fields = std::tuple{
        json::required("workspaceId", &T::workspace_id),
        json::required("projectId", &T::project_id),
        json::optional("projectVersion", &T::project_version),
        json::optional("environmentName", &T::environment_name),
        json::required("results", &T::results),
    };
    // The run's own keys come first in what the interface receives.
    static constexpr auto flatten = json::flatten(&T::summary).written_before(0);
};

template <>
struct json::Record<server::records::RunsPage> {
    using T = server::records::RunsPage;
    static constexpr std::string_view expecting = "struct RunsPage";
    static constexpr auto fields = std::tuple{
        json::required("runs", &T::runs),
        json::nullable("nextBefore", &T::next_before),
    };
};

template <>
struct json::Record<server::records::RunStarted> {
    static constexpr std::string_view expecting = "struct RunStarted";
    static constexpr auto fields = std::tuple{json::required("runId", &server::records::RunStarted::run_id)};
};

template <>
struct json::Record<server::records::SchedulePreview> {
    using T = server::records::SchedulePreview;
    static constexpr std::string_view expecting = "struct SchedulePreview";
    static constexpr auto fields = std::tuple{
        json::required("timezone", &T::timezone),
        json::required("next", &T::next),
    };
};

}  // namespace quorvane
