/*
 * Finds the client for server-backed commands in two steps, the host's session and then that
 * session's state snapshot. A failure of either becomes a command error.
 */
#include "apps/desktop/native/commands/server_access.h"

namespace quorvane::commands {

Result<ServerClientPtr, CommandError> signed_in_client(CommandHost& host) {
    const auto session = host.server_session();
    if (!session) return fail(session_error_to_command_error(server::session::SessionError::no_server()));
    auto client = session->server_state_snapshot();
    if (!client) return fail(session_error_to_command_error(client.error()));
    return std::move(client).value();
}

}  // namespace quorvane::commands
