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

    http::ExecutorOptions options;
    options.timeout_ms = 30000;
    options.follow_redirects = true;
    options.verify_tls = true;
    options.block_private_addresses = false;
    options.refuse_local_files = false;
    auto executor = http::build_http_clients(std::move(options));
    if (!executor) return fail(shell::SetupError{executor.error().text()});

    auto state = std::make_shared<AppState>();
    state->executor = std::move(*executor);
    state->db = std::move(*db);
    app.manage(std::move(state));

    // Pending the modules they come from, in this order: the server session
    // loaded from kServerSettingsFile (with the credential store named by the
    // identifier), the sync handle, and the start-up task that resumes
    // synchronisation for a signed-in user.
    return Unit{};
}

}  // namespace quorvane::app
