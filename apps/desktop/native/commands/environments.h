#pragma once
// The environment commands over the local store.

#include <vector>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/variable.h"

namespace quorvane::commands {

// The project's environments by name (ASCII letters without case), then id.
Result<std::vector<model::Environment>, CommandError> list_environments(AppState& state,
                                                                        const text::Uuid& project_id);
// "invalid" without a project id, "notFound" when that project is not
// stored; answers what it was given.
Result<model::Environment, CommandError> save_environment(AppState& state, model::Environment environment);

// The environment and its local values, in one transaction; the caller
// holds the lock.
Status<CommandError> delete_environment_locally(store::sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::commands
