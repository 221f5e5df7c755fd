#pragma once
// One entry of a project's suite list, and the short record of a suite's
// latest run that every suite carries. Every key is always written, a none
// as null: the interface tells "no environment", "every request", "no
// schedule" and "no run due" apart by those nulls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/run_summary.h"
#include "core/run/run_summary_json.h"
#include "core/server/records/enums.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

struct LastRun {
    text::Uuid id;
    SuiteRunStatus status = SuiteRunStatus::running;
    std::optional<text::DateTime> finished_at;
    std::optional<run::RunSummary> summary;
    friend bool operator==(const LastRun&, const LastRun&) = default;
};

struct SuiteSummary {
    text::Uuid id;
    text::Uuid workspace_id;
    text::Uuid project_id;
    std::string name;
    std::optional<text::Uuid> environment_id;
    // None runs every request of the project; an empty list stays empty.
    std::optional<std::vector<text::Uuid>> request_ids;
    std::uint32_t iterations = 0;
    std::uint32_t delay_ms = 0;
    std::optional<std::string> schedule;  // none: started by hand only
    bool enabled = false;
    std::vector<std::string> recipients;
    NotifyPolicy notify = NotifyPolicy::never;
    std::optional<text::DateTime> next_run_at;
    std::optional<LastRun> last_run;
    std::int64_t version = 0;
    text::Uuid updated_by;
    text::DateTime updated_at;
    friend bool operator==(const SuiteSummary&, const SuiteSummary&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::LastRun> {
    using T = server::records::LastRun;
    static constexpr std::string_view expecting = "struct LastRun";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("status", &T::status),
        json::nullable("finishedAt", &T::finished_at),
        json::nullable("summary", &T::summary),
    };
};

template <>
struct json::Record<server::records::SuiteSummary> {
    using T = server::records::SuiteSummary;
    static constexpr std::string_view expecting = "struct SuiteSummary";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("workspaceId", &T::workspace_id),
        json::required("projectId", &T::project_id),
        json::required("name", &T::name),
        json::nullable("environmentId", &T::environment_id),
        json::nullable("requestIds", &T::request_ids),
        json::required("iterations", &T::iterations),
        json::required("delayMs", &T::delay_ms),
        json::nullable("schedule", &T::schedule),
        json::required("enabled", &T::enabled),
        json::required("recipients", &T::recipients),
        json::required("notify", &T::notify),
        json::nullable("nextRunAt", &T::next_run_at),
        json::nullable("lastRun", &T::last_run),
        json::required("version", &T::version),
        json::required("updatedBy", &T::updated_by),
        json::required("updatedAt", &T::updated_at),
    };
};

}  // namespace quorvane
