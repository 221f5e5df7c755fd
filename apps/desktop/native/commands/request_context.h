#pragma once
// The store work before a request is sent or written as a snippet: its run
// context loaded under the database lock, and the request as edited put in
// place of the stored one.

#include <optional>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/model/request_item.h"
#include "core/text/uuid.h"
#include "core/variables/run_context.h"

namespace quorvane::commands {

// The lock is held for the load only.
Result<variables::RunContext, CommandError> load_request_context(
    AppState& state, const text::Uuid& project_id, const std::optional<text::Uuid>& environment_id);

// A draft replaces, in this copy only, the request with the id; without a
// request of that id it answers notFound for "request". No draft: nothing.
Status<CommandError> put_draft(model::Project& project, const text::Uuid& request_id,
                               std::optional<model::RequestItem> draft);

}  // namespace quorvane::commands
