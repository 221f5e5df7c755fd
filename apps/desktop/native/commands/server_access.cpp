#include "apps/desktop/native/commands/server_access.h"

#include "core/server/client/authorized_calls.h"

namespace quorvane::commands {

Result<ServerClientPtr, CommandError> signed_in_client(CommandHost& host) {
    const auto session = host.server_session();
    if (!session) return fail(session_error_to_command_error(server::session::SessionError::no_server()));
    auto client = session->server_state_snapshot();
    if (!client) return fail(session_error_to_command_error(client.error()));
    return std::move(client).value();
}

boost::asio::awaitable<CallResult> no_record_call(CommandHost& host, server::client::Method method,
                                                  std::string path, std::optional<json::Value> body,
                                                  ServerErrorMap map) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    auto answer =
        co_await server::client::send_authorized(std::move(client), method, std::move(path), std::move(body));
    if (!answer) co_return fail(map(answer.error()));
    co_return std::string("null");
}

}  // namespace quorvane::commands
