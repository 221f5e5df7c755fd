#pragma once
// The project commands over the local store.

#include <string_view>
#include <vector>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/run/project_summary.h"

namespace quorvane::commands {

// By name (ASCII letters without case), then id.
Result<std::vector<run::ProjectSummary>, CommandError> list_projects(AppState& state);
Result<model::Project, CommandError> get_project(AppState& state, const text::Uuid& id);
// Each answers what it was given.
Result<model::Project, CommandError> save_project(AppState& state, model::Project project);
Result<std::vector<model::Project>, CommandError> save_projects(AppState& state,
                                                                std::vector<model::Project> projects);
// A new empty project with a version 7 id under the trimmed name; "invalid"
// when nothing but white space was given.
Result<model::Project, CommandError> create_project(AppState& state, std::string_view name);

// The project, its environments and all their local values, in one
// transaction; the caller holds the lock.
Status<CommandError> delete_project_locally(store::sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::commands
