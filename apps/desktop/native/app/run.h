#pragma once
// Start-up: builds the context on its own thread, configures the shell and
// hands control to its event loop.

#include <functional>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/error.h"
#include "core/base/result.h"

namespace quorvane::app {

// Returns only when the shell cannot be built or started (setup failures
// included); closing the window ends the process. A context that cannot be
// built stops the process itself (status 101).
Status<shell::ShellError> run();

// The same start-up with a callback once setup has succeeded; for the
// window test harness, never for the product.
Status<shell::ShellError> run_with(std::function<void(shell::App&)> started);

}  // namespace quorvane::app
