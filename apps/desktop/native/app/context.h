#pragma once
// Builds the shell's context: the configuration and the decompressed web
// assets. Start-up runs this on a thread of its own (8 MiB stack).

#include <functional>
#include <span>
#include <string>

#include "apps/desktop/native/shell/context.h"
#include "core/base/result.h"

namespace quorvane::app {

struct ContextError {
    std::string message;
};

Result<shell::Context, ContextError> generate_context(std::span<const shell::EmbeddedAsset> assets);

// Why start-up stops before the shell runs, and with which exit status.
struct StartupStop {
    std::string message;
    int status = 101;
};

// Runs generate_context on a new thread with an 8 MiB stack and waits for
// it; `meanwhile` runs on the calling thread in the while.
Result<shell::Context, StartupStop> build_context_on_thread(std::span<const shell::EmbeddedAsset> assets,
                                                           const std::function<void()>& meanwhile = {});

}  // namespace quorvane::app
