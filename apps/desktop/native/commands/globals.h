#pragma once
// The globals and the local current values, over the local store.

#include <string_view>
#include <vector>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/store/local_values.h"
#include "core/base/result.h"
#include "core/model/variable.h"

namespace quorvane::commands {

Result<std::vector<model::Variable>, CommandError> get_globals(AppState& state);
Result<std::vector<model::Variable>, CommandError> save_globals(AppState& state,
                                                                std::vector<model::Variable> variables);

// The owner is an environment's or project's id text, "" for the globals.
Result<store::LocalValues, CommandError> get_local_values(AppState& state, store::LocalScope scope,
                                                          std::string_view owner_id);
// The owner's values become exactly `values`; answers them.
Result<store::LocalValues, CommandError> save_local_values(AppState& state, store::LocalScope scope,
                                                           std::string_view owner_id,
                                                           store::LocalValues values);

}  // namespace quorvane::commands
