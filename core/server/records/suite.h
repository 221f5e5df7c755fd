#pragma once
// A suite as the user edits it (SuiteInput: read from the interface's
// argument, sent to the server as a value tree) and as the server keeps it
// (Suite: the settings' keys stand among the suite's own in one object).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/run_options.h"
#include "core/server/records/enums.h"
#include "core/server/records/suite_summary.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

struct SuiteInput {
    std::string name;
    std::optional<text::Uuid> environment_id;  // none: no environment
    // None runs every request of the project; an empty list stays empty.
    std::optional<std::vector<text::Uuid>> request_ids;
    std::uint32_t iterations = 0;
    std::vector<run::DataRow> data;
    std::uint32_t delay_ms = 0;
    std::optional<std::string> schedule;  // a cron expression; none: by hand only
    bool enabled = false;
    std::vector<std::string> recipients;
    NotifyPolicy notify = NotifyPolicy::never;
    friend bool operator==(const SuiteInput&, const SuiteInput&) = default;
};

struct Suite {
    text::Uuid id;
    text::Uuid workspace_id;
    text::Uuid project_id;
    SuiteInput input;
    std::optional<text::DateTime> next_run_at;
    std::optional<LastRun> last_run;
    std::int64_t version = 0;  // sent back in If-Match on update
    text::Uuid updated_by;
    text::DateTime updated_at;
    friend bool operator==(const Suite&, const Suite&) = default;
};

// The body of the create and update calls: every key, in byte order.
json::Value suite_input_body(const SuiteInput& input);

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::SuiteInput> {
    using T = server::records::SuiteInput;
    static constexpr std::string_view expecting = "struct SuiteInput";
    static constexpr auto fields = std::tuple{
        json::required("name", &T::name),
        json::nullable("environmentId", &T::environment_id),
        json::nullable("requestIds", &T::request_ids),
        json::required("iterations", &T::iterations),
        json::required("data", &T::data),
        json::required("delayMs", &T::delay_ms),
        json::nullable("schedule", &T::schedule),
        json::required("enabled", &T::enabled),
        json::required("recipients", &T::recipients),
        json::required("notify", &T::notify),
    };
};

template <>
struct json::Record<server::records::Suite> {
    using T = server::records::Suite;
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
    // The settings' keys are written after projectId.
    static constexpr auto flatten = json::flatten(&T::input).written_before(3);
};

}  // namespace quorvane
