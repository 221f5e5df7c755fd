#include "apps/desktop/native/app/setup.h"

#include <utility>

#include "apps/desktop/native/keyring/secret_token_store.h"
#include "apps/desktop/native/shell/data_dir.h"

namespace quorvane::app {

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

    // Pending the sync engine: the sync handle, and the start-up task that
    // resumes synchronisation for a signed-in user.
    return Unit{};
}

}  // namespace quorvane::app
