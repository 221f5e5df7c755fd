/*
 * Carries projects out of and into the store as native export documents, and into it from Postman
 * collections. The functions share one shape: take the database lock, read, convert, and turn the
 * failure of either side into a CommandError. An import parses its whole input before the first
 * store call, so text that cannot be read changes nothing in the store.
 */
#include "apps/desktop/native/commands/interchange_commands.h"

#include <utility>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/project_import.h"
#include "apps/desktop/native/store/projects.h"
#include "core/interchange/native/export_document.h"
#include "core/interchange/postman/conversion.h"

namespace quorvane::commands {

Result<std::string, CommandError> export_native_body(AppState& state, const text::Uuid& project_id) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto project = store::get_project_doc(guard.db(), project_id);
    if (!project) return fail(store_error_to_command_error(project.error()));
    if (!*project) return fail(not_found_error("project", project_id));
    // Read under the same guard as the project, so the export cannot pair a project with
    // environments changed after it was read.
    auto environments = store::list_environment_docs(guard.db(), project_id);
    if (!environments) return fail(store_error_to_command_error(environments.error()));
    return interchange::native::write_native_export(**project, *environments);
}

Result<model::Project, CommandError> import_native_body(AppState& state, std::string json) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto document = interchange::native::read_native_export(json);
    if (!document) return fail(import_error_to_command_error(document.error()));
    // The stored compact text is no larger than the pretty file it came from.
    auto stored = store::store_project_export(guard.db(), std::move(document).value(), json.size());
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    // The project answered is the one the store call returns, since its ids may differ from those
    // in the file.
    return std::move(stored).value();
}

Result<std::string, CommandError> import_postman_body(AppState& state, std::string json) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto collection = interchange::postman::read_postman_collection(json);
    if (!collection) return fail(import_error_to_command_error(collection.error()));
    // The stored text is written where the file's was: memory already in
    // use, about the size it needs (terse collections grow past it).
    auto stored = store::put_project_doc_text(
        guard.db(), interchange::postman::convert_postman_records(std::move(collection).value()),
        std::move(json));
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    // Moved out of the result rather than copied, as the text can be very large.
    return std::move(stored).value();
}

}  // namespace quorvane::commands
