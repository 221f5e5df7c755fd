#pragma once
// Builds the shared state the commands work on, as the desktop start-up and
// the headless command host both need it.

#include <filesystem>
#include <memory>
#include <string>

#include "apps/desktop/native/commands/app_state.h"
#include "core/base/result.h"
#include "core/http/executor.h"

namespace quorvane::commands {

inline constexpr const char* kDatabaseFile = "quorvane.db";

// Request timeout 30000 ms, redirects followed, certificates verified,
// private addresses and local files allowed: the user's own requests may
// well aim at their machine or their network.
http::ExecutorOptions app_executor_options();

// Creates the data directory with its parents, opens and migrates the
// database in it and builds the HTTP executor, in that order; the error is
// the first failing step's text.
Result<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& data_dir,
                                                              http::ExecutorOptions options);

}  // namespace quorvane::commands
