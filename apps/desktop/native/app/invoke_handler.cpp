/*
 * Passes known commands to the dispatcher and turns their outcome into the page's reply.
 */
#include "apps/desktop/native/app/invoke_handler.h"

#include <memory>
#include <utility>

#include "apps/desktop/native/app/shell_command_host.h"
#include "apps/desktop/native/commands/dispatcher.h"

namespace quorvane::app {

bool invoke_handler(shell::App& app, const shell::CommandCall& call, shell::Reply& reply) {
    if (!commands::is_command(call.name)) return false;
    // Moved only after the name check, so a refused call leaves the reply with the caller. Sharing
    // it keeps the lambda copyable.
    auto held = std::make_shared<shell::Reply>(std::move(reply));
    commands::Responder responder(call.name, [held](bool ok, std::string json) {
        if (ok)
            held->resolve(std::move(json));
        else
            held->reject_json(std::move(json));
    });
    const auto host = std::make_shared<ShellCommandHost>(app);
    return commands::dispatch(host, {call.name, call.args, call.bytes_payload}, responder);
}

}  // namespace quorvane::app
