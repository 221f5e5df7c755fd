/*
 * Turns a finished run into an example on a stored request: the project is loaded, the example is
 * built from the run, and the whole project is written back. One hold of the database lock spans
 * load and store, so another command that takes the lock cannot change the project in between and
 * have its change overwritten. A failure before the write leaves the stored project as it was.
 */
#include "apps/desktop/native/commands/examples.h"

#include "apps/desktop/native/store/projects.h"
#include "core/examples/build_example.h"
#include "core/model/item_tree.h"

namespace quorvane::commands {

Result<SavedExample, CommandError> save_example(AppState& state, const text::Uuid& project_id,
                                                const text::Uuid& request_id, std::string_view name,
                                                const run::RequestRun& run) {
    SavedExample saved;
    {
        DatabaseGuard guard = QV_TRY(lock_database(state));
        auto loaded = store::get_project_doc(guard.db(), project_id);
        if (!loaded) return fail(store_error_to_command_error(loaded.error()));
        // The outer result carries a failed read, the inner optional an id with no project.
        if (!*loaded) return fail(not_found_error("project", project_id));
        model::Project project = std::move(**loaded);

        auto found = model::find_request_with_folders(project, request_id);
        if (!found)
            return fail(
                example_error_to_command_error(examples::ExampleError::request_not_found(request_id)));
        auto example =
            examples::build_example_from_run(name, *found->request, run, text::now_utc(), &saved.masked_paths);
        if (!example) return fail(example_error_to_command_error(example.error()));
        // Copied here because the next step moves the original into the project.
        saved.example = *example;
        auto added = examples::add_example_to_request(project, request_id, std::move(*example));
        if (!added) return fail(example_error_to_command_error(added.error()));

        auto stored = store::put_project_doc(guard.db(), project);
        if (!stored) return fail(store_error_to_command_error(stored.error()));
    }
    return saved;
}

}  // namespace quorvane::commands
