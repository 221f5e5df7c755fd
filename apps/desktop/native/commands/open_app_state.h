#pragma once
// Builds the shared state the commands work on, as the desktop start-up and
// the headless command host both need it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/desktop/native/commands/app_state.h"
#include "core/base/result.h"
#include "core/http/executor.h"

namespace quorvane::commands {

inline constexpr const char* kDatabaseFile = "quorvane.db";

// The largest response body a user's request may bring, counted as
// received and as decoded; past it the exchange fails rather than letting a
// peer (or a small body that inflates) make the process hold what it likes.
// Exactly this much is allowed.
inline constexpr std::uint64_t kResponseBodyLimitBytes = std::uint64_t{1} << 30;

// Request timeout 30000 ms, redirects followed, certificates verified,
// private addresses and local files allowed: the user's own requests may
// well aim at their machine or their network. Response bodies up to
// kResponseBodyLimitBytes.
http::ExecutorOptions app_executor_options();

// Creates the data directory with its parents, opens and migrates the
// database in it and builds the HTTP executor, in that order; the error is
// the first failing step's text. A program calls it once it holds the
// directory's lock (store::lock_data_dir), as the desktop start-up and the
// command host do.
Result<std::shared_ptr<AppState>, std::string> open_app_state(const std::filesystem::path& data_dir,
                                                              http::ExecutorOptions options);

}  // namespace quorvane::commands
