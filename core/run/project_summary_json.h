#pragma once
// JSON form of the project list's records, written only (list_projects).

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/project_summary.h"

namespace quorvane {

template <>
struct json::Record<run::ProjectSummary> {
    static constexpr std::string_view expecting = "struct ProjectSummary";
    static constexpr auto fields = std::tuple{
        json::required("id", &run::ProjectSummary::id),
        json::required("name", &run::ProjectSummary::name),
        json::nullable("workspaceId", &run::ProjectSummary::workspace_id),
    };
};

namespace run {

// "[...]" in the order given; the store has already ordered the rows.
std::string project_summaries_json(const std::vector<ProjectSummary>& list);

}  // namespace run
}  // namespace quorvane
