#pragma once
// Authorised calls: every call made for the signed-in user gets an access
// token, is sent with it, and when the server answers 401 the token is
// renewed once and the same call sent once more. Renewals of one client are
// serialised by its refresh lock, so a burst of refused calls makes a single
// renewal: each passes the token the server refused, and a waiter that finds
// a different token cached takes that one.

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/base/result.h"
#include "core/json/value.h"
#include "core/server/answer_errors.h"
#include "core/server/client/server_client.h"
#include "core/server/records/answers.h"
#include "core/server/server_error.h"

namespace quorvane::server::client {

// The answer of a 2xx status, its body not yet decoded; otherwise the first
// failure met: of getting a token, of sending (Offline), or the status of
// the final answer. The body (sent as the same JSON text both times) and
// the expected version (If-Match) go with both sends, each under `limit`
// (a token refresh keeps the call's).
boost::asio::awaitable<Result<Answer, ServerError>> send_authorized(
    std::shared_ptr<ServerClient> client, Method method, std::string path,
    std::optional<json::Value> body = std::nullopt,
    std::optional<std::int64_t> expected_version = std::nullopt, TimeLimit limit = TimeLimit::call);

// A usable access token. Under the client's refresh lock: the cached token
// unless it is `stale` (the one the server just refused); otherwise the
// stored refresh token is traded at POST /auth/refresh for a new pair, the
// new refresh token stored before the new access token is cached. A refresh
// refused with 401 forgets the cached token and deletes the stored one
// (SessionExpired); no stored token is NotLoggedIn.
boost::asio::awaitable<Result<std::string, ServerError>> refresh_session_token(
    std::shared_ptr<ServerClient> client, std::optional<std::string> stale);

// Sets or forgets the cached access token, under the refresh lock (the
// sign-in and sign-out).
boost::asio::awaitable<void> set_access_token(std::shared_ptr<ServerClient> client,
                                              std::optional<std::string> token);

template <class T>
using AnswerDecoder = records::Decoded<T> (*)(std::string_view body);

// A 2xx answer's body read as the expected record: any failure to receive
// or read it, memory running out included, is the one Decode error, but
// for a body past the answers' limit, which is told as such.
template <class T>
Result<T, ServerError> read_json_answer(const Answer& answer, AnswerDecoder<T> decode) {
    if (!answer.body_complete)
        return fail(answer.body_over_limit ? too_large_error(answer.declared_length) : decode_error());
    try {
        return read_answer(decode(answer.body));
    } catch (const std::bad_alloc&) {
        return fail(decode_error());
    }
}

inline Result<records::TokenResponse, ServerError> read_token_response(const Answer& answer) {
    return read_json_answer(answer, records::decode_token_response);
}

// A token answer (of the refresh or of the sign-in code exchange) taken in:
// its status checked, its body read as a TokenResponse and the new refresh
// token stored; caching the access token is the caller's part, under the
// refresh lock. Nothing is stored on any failure.
Result<records::TokenResponse, ServerError> store_token_answer(const ServerClient& client, Answer answer);

}  // namespace quorvane::server::client
