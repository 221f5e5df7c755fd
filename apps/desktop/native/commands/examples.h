#pragma once
// save_example: a sent request's response kept as an example of the stored
// request, with its secrets masked.

#include <string_view>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/commands/payloads.h"
#include "core/base/result.h"
#include "core/run/request_run.h"

namespace quorvane::commands {

// Appends the example to the request and stores the project; the masked
// paths of the response body are worked out after the lock is released.
Result<SavedExample, CommandError> save_example(AppState& state, const text::Uuid& project_id,
                                                const text::Uuid& request_id, std::string_view name,
                                                const run::RequestRun& run);

}  // namespace quorvane::commands
