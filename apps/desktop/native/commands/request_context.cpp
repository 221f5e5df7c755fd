/*
 * Prepares a run context in two steps that callers make in order: load it from the store, then put
 * the edited request into its project. The second step works on the loaded copy alone and needs no
 * lock.
 */
#include "apps/desktop/native/commands/request_context.h"

#include <utility>
#include <variant>

#include "apps/desktop/native/store/run_variables.h"
#include "core/model/item_tree.h"

namespace quorvane::commands {

Result<variables::RunContext, CommandError> load_request_context(
    AppState& state, const text::Uuid& project_id, const std::optional<text::Uuid>& environment_id) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto context = store::load_run_context(guard.db(), project_id, environment_id, &guard.projects());
    if (!context) return fail(run_context_error_to_command_error(context.error()));
    return std::move(*context);
}

Status<CommandError> put_draft(model::Project& project, const text::Uuid& request_id,
                               std::optional<model::RequestItem> draft) {
    if (!draft) return Unit{};
    model::Item* item = model::find_request(project, request_id);
    // An id that belongs to another kind of item, such as a folder, counts as not found, so a
    // draft cannot overwrite it.
    if (!item || !std::holds_alternative<model::RequestItem>(item->variant))
        return fail(not_found_error("request", request_id));
    item->variant = std::move(*draft);
    return Unit{};
}

}  // namespace quorvane::commands
