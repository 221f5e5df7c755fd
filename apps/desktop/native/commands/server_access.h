#pragma once
// What every server-backed command starts with, the signed-in client, and
// the two shapes its one authorised call ends in: a record decoded from the
// answer and written again for the interface, or null without the answer's
// body being read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// One authorised call whose 2xx answer is read as T: the record's JSON
// text, or the call's error through `map`.
template <class T>
boost::asio::awaitable<CallResult> record_call(CommandHost& host, server::client::Method method,
                                               std::string path, std::optional<json::Value> body,
                                               std::optional<std::int64_t> expected_version,
                                               server::client::AnswerDecoder<T> decode,
                                               ServerErrorMap map = server_error_to_command_error) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    auto answer = co_await server::client::request_json(std::move(client), method, std::move(path),
                                                        expected_version, std::move(body), decode);
    if (!answer) co_return fail(map(answer.error()));
    co_return json::to_compact(*answer);
}

// One authorised call that answers no record: any 2xx status is null.
boost::asio::awaitable<CallResult> no_record_call(CommandHost& host, server::client::Method method,
                                                  std::string path,
                                                  std::optional<json::Value> body = std::nullopt,
                                                  ServerErrorMap map = server_error_to_command_error);

}  // namespace quorvane::commands
