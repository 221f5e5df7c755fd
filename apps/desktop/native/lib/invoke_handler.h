#pragma once
// The command handler installed into the shell.

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/channel.h"

namespace quorvane::app {

// The platform name that app_info reports.
inline constexpr const char* kPlatform = "linux";

// Answers app_info; every other name is left unhandled (the shell answers
// "Command {} not found") until the command dispatcher takes over here.
bool invoke_handler(shell::App& app, const shell::CommandCall& call, shell::Reply& reply);

}  // namespace quorvane::app
