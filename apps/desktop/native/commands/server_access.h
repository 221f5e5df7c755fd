#pragma once
// What every server-backed command starts with, the signed-in client, and
// how one call of the server client ends for the interface: the record
// read from the answer written again, or null where the call reads none.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/answer.h"
#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "core/json/record.h"
#include "core/server/client/typed_calls.h"

namespace quorvane::commands {

using ServerClientPtr = std::shared_ptr<server::client::ServerClient>;
using ServerErrorMap = CommandError (*)(const server::ServerError&);

// The session's client while someone is signed in (a stored refresh token
// for its server); otherwise "notLoggedIn", also in a host without a session.
Result<ServerClientPtr, CommandError> signed_in_client(CommandHost& host);

// A call of the server client (core/server/client) after the client it
// is given.
template <class T, class... P>
using ServerCall = boost::asio::awaitable<Result<T, server::ServerError>> (*)(ServerClientPtr, P...);

// The signed-in client's `call` with `args`: the record its 2xx answer was
// read as (Unit for a call that reads none), or the call's error through
// `map`.
template <class T, class... P, class... A>
boost::asio::awaitable<Answer<T>> mapped_server_call(CommandHost& host, ServerErrorMap map, ServerCall<T, P...> call,
                                                     A... args) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    auto answer = co_await call(std::move(client), std::move(args)...);
    if (!answer) co_return fail(map(answer.error()));
    co_return std::move(answer).value();
}

// The same with every error mapped by server_error_to_command_error.
template <class T, class... P, class... A>
boost::asio::awaitable<Answer<T>> server_call(CommandHost& host, ServerCall<T, P...> call, A... args) {
    return mapped_server_call(host, server_error_to_command_error, call, std::move(args)...);
}

}  // namespace quorvane::commands
