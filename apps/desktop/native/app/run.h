#pragma once
// Start-up: builds the context on its own thread, configures the shell and
// hands control to its event loop.

#include <memory>

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/error.h"
#include "core/base/result.h"

namespace quorvane::app {

// Returns only when the shell cannot be built or started (setup failures
// included); closing the window ends the process. A context that cannot be
// built stops the process itself (status 101). So does a start on a data
// directory that another program has: after handing over to the shipped
// program there (status 0), or else with store::kAlreadyRunning (status 1).
Status<shell::ShellError> run();

// The same start-up with the window open to WebDriver, for the automation
// build of the program; never for the shipped one.
Status<shell::ShellError> run_automated(std::shared_ptr<shell::Automation> automation);

}  // namespace quorvane::app
