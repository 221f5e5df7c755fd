/*
 * Lists, reads, saves, creates and deletes stored projects. Most functions run a single store call
 * through with_store; create_project takes the lock itself, and delete_project_locally works on a
 * connection its caller supplies. Saves answer the project they were given once the write has
 * succeeded.
 */
#include "apps/desktop/native/commands/projects.h"

#include <optional>

#include "apps/desktop/native/store/projects.h"
#include "core/text/unicode.h"

namespace quorvane::commands {

Result<std::vector<run::ProjectSummary>, CommandError> list_projects(AppState& state) {
    return with_store(state, [](store::sqlite::Connection& db) { return store::list_project_summaries(db); });
}

Result<model::Project, CommandError> get_project(AppState& state, const text::Uuid& id) {
    auto found = QV_TRY(
        with_store(state, [&](store::sqlite::Connection& db) { return store::get_project_doc(db, id); }));
    // QV_TRY has already returned any store error, so an empty optional here means only that no
    // project has this id.
    if (!found) return fail(not_found_error("project", id));
    return std::move(*found);
}

Result<model::Project, CommandError> save_project(AppState& state, model::Project project) {
    QV_TRY(with_store(state,
                      [&](store::sqlite::Connection& db) { return store::put_project_doc(db, project); }));
    return project;
}

Result<std::vector<model::Project>, CommandError> save_projects(AppState& state,
                                                                std::vector<model::Project> projects) {
    // The whole list goes to the store in one call, not project by project.
    QV_TRY(with_store(state,
                      [&](store::sqlite::Connection& db) { return store::put_project_docs(db, projects); }));
    return projects;
}

Result<model::Project, CommandError> create_project(AppState& state, std::string_view name) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    // A name of "  Shop " is stored as "Shop", and one of spaces alone trims to nothing and is
    // refused before any write.
    const std::string_view trimmed = text::trim_unicode_whitespace(name);
    if (trimmed.empty()) return fail(command_error_new(ErrorCode::Invalid, "a project needs a name"));
    model::Project project;
    project.id = text::new_uuid_v7();
    project.name = std::string(trimmed);
    project.auth.variant = model::Auth::Inherit{};
    auto stored = store::put_project_doc(guard.db(), project);
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    return project;
}

// Takes no lock of its own, so the caller must already hold it for this connection. Only a store
// error makes it fail: the value of a successful delete is not looked at.
Status<CommandError> delete_project_locally(store::sqlite::Connection& db, const text::Uuid& id) {
    auto deleted = store::delete_project_rows(db, id);
    if (!deleted) return fail(store_error_to_command_error(deleted.error()));
    return Unit{};
}

}  // namespace quorvane::commands
