#pragma once
// The setup hook: runs once on the interface thread after the window exists
// and before any command is served, and opens what the commands need.

#include <filesystem>
#include <string_view>

#include "apps/desktop/native/commands/open_app_state.h"
#include "apps/desktop/native/shell/app.h"
#include "core/base/result.h"
#include "core/server/session/session.h"

namespace quorvane::app {

using commands::kDatabaseFile;
inline constexpr std::string_view kServerSettingsFile = server::session::kSettingsFile;

// The data directory is the user's data directory joined with the
// application identifier; everything else is setup_in.
Status<shell::SetupError> setup(shell::App& app);

// The steps from the data directory on: create it with its parents, open
// and migrate the database, build the HTTP executor, register AppState,
// then load the server session from "server.json" with the keyring as its
// credential store and register it.
Status<shell::SetupError> setup_in(shell::App& app, const std::filesystem::path& data_dir);
// Then the sync handle (signed out, no tasks) is registered and the start-up
// task spawned, which starts synchronisation when a signed-in session exists.
void session_startup_task(shell::App& app);

}  // namespace quorvane::app
