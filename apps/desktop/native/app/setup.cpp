#include "apps/desktop/native/app/setup.h"

#include <utility>

#include "apps/desktop/native/shell/data_dir.h"

namespace quorvane::app {

Status<shell::SetupError> setup(shell::App& app) {
    // Resolved once for the database and once for the server settings, as
    // both have their own owner; the two always agree.
    auto db_dir = shell::app_data_dir(app.config().identifier);
    if (!db_dir) return fail(shell::SetupError{db_dir.error().message});
    auto settings_dir = shell::app_data_dir(app.config().identifier);
    if (!settings_dir) return fail(shell::SetupError{settings_dir.error().message});
    return setup_in(app, *db_dir);
}

Status<shell::SetupError> setup_in(shell::App& app, const std::filesystem::path& data_dir) {
    auto state = commands::open_app_state(data_dir, commands::app_executor_options());
    if (!state) return fail(shell::SetupError{std::move(state).error()});
    app.manage(std::move(*state));

    // Pending the modules they come from, in this order: the server session
    // loaded from kServerSettingsFile (with the credential store named by the
    // identifier), the sync handle, and the start-up task that resumes
    // synchronisation for a signed-in user.
    return Unit{};
}

}  // namespace quorvane::app
