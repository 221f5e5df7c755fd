#include "apps/desktop/native/lib/setup.h"

#include <system_error>

#include "apps/desktop/native/lib/app_state.h"
#include "apps/desktop/native/shell/data_dir.h"
#include "apps/desktop/native/store/schema.h"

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
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    if (ec) return fail(shell::SetupError{ec.message() + ": " + data_dir.string()});

    auto db = store::open_store((data_dir / kDatabaseFile).string());
    if (!db) return fail(shell::SetupError{db.error().message()});

    // Pending the modules they come from, in this order after the database:
    // the HTTP executor (30000 ms, redirects, TLS verified) into AppState,
    // the server session from kServerSettingsFile, the sync handle, and the
    // start-up task that resumes synchronisation for a signed-in user.
    auto state = std::make_shared<AppState>();
    state->db = std::move(*db);
    app.manage(std::move(state));
    return Unit{};
}

}  // namespace quorvane::app
