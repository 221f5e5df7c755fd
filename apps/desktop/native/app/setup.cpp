#include "apps/desktop/native/app/setup.h"

#include <cstdlib>
#include <utility>

#include "apps/desktop/native/app/shell_command_host.h"
#include "apps/desktop/native/keyring/secret_token_store.h"
#include "apps/desktop/native/shell/data_dir.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"

namespace quorvane::app {

void session_startup_task(shell::App& app) {
    const auto session = app.state<server::session::ServerSession>();
    const auto handle = app.state<sync::runtime::SyncHandle>();
    if (!session || !handle) std::abort();  // registered by setup before it spawned this task
    sync::runtime::start_sync_runtime(*session, std::make_shared<ShellCommandHost>(app), *handle);
}

Status<shell::SetupError> setup(shell::App& app) {
    auto data_dir = shell::app_data_dir(app.config().identifier);
    if (!data_dir) return fail(shell::SetupError{data_dir.error().message});
    return setup_in(app, *data_dir);
}

Status<shell::SetupError> setup_in(shell::App& app, const std::filesystem::path& data_dir) {
    auto state = commands::open_app_state(data_dir, commands::app_executor_options());
    if (!state) return fail(shell::SetupError{std::move(state).error()});
    app.manage(std::move(*state));

    // Never fails, and reads nothing from the keyring yet: the first look is
    // when a command or the sync start checks for a signed-in session.
    app.manage(server::session::load_server_session(
        data_dir / kServerSettingsFile,
        std::make_shared<keyring::SecretTokenStores>(app.config().identifier)));

    app.manage(sync::runtime::new_sync_handle());

    // Synchronisation resumes for a user still signed in. Detached: the
    // credential store is first read there, off the interface thread.
    app.spawn([&app] { session_startup_task(app); });
    return Unit{};
}

}  // namespace quorvane::app
