/*
 * Lists, saves and deletes environments in the local store, turning store errors into command
 * errors. Saving holds one guard over two store calls, while deleting takes no lock itself.
 */
#include "apps/desktop/native/commands/environments.h"

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/projects.h"

namespace quorvane::commands {

Result<std::vector<model::Environment>, CommandError> list_environments(AppState& state,
                                                                        const text::Uuid& project_id) {
    return with_store(
        state, [&](store::sqlite::Connection& db) { return store::list_environment_docs(db, project_id); });
}

Result<model::Environment, CommandError> save_environment(AppState& state, model::Environment environment) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    // Checked after the lock, so a database marked failed answers "internal" even when the project
    // id is missing too.
    if (!environment.project_id)
        return fail(command_error_new(ErrorCode::Invalid, "an environment needs a project"));
    // An error means the read failed; an empty value means no such project. The guard is kept
    // through the write, so no other holder can delete the project in between.
    auto project = store::get_project_doc(guard.db(), *environment.project_id);
    if (!project) return fail(store_error_to_command_error(project.error()));
    if (!*project) return fail(not_found_error("project", *environment.project_id));
    auto stored = store::put_environment_doc(guard.db(), environment);
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    return environment;
}

Status<CommandError> delete_environment_locally(store::sqlite::Connection& db, const text::Uuid& id) {
    auto deleted = store::delete_environment_row(db, id);
    if (!deleted) return fail(store_error_to_command_error(deleted.error()));
    return Unit{};
}

}  // namespace quorvane::commands
