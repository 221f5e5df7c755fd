/*
 * Writes the project list as one compact JSON text.
 */
#include "core/run/project_summary_json.h"

namespace quorvane::run {

std::string project_summaries_json(const std::vector<ProjectSummary>& list) {
    return json::to_compact(list);
}

}  // namespace quorvane::run
