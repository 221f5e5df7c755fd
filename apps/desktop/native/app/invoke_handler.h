#pragma once
// The command handler installed into the shell: hands every call to the
// command dispatcher.

#include "apps/desktop/native/shell/app.h"
#include "apps/desktop/native/shell/channel.h"

namespace quorvane::app {

// Unknown names are left unhandled, and the shell answers "Command {} not
// found"; every command is answered exactly once through the reply.
bool invoke_handler(shell::App& app, const shell::CommandCall& call, shell::Reply& reply);

}  // namespace quorvane::app
