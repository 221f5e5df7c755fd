#pragma once
// The two calls that carry no bearer token besides the refresh: trading the
// browser's sign-in code for tokens, and ending the session at the server.

#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "core/base/result.h"
#include "core/server/client/server_client.h"
#include "core/server/records/people.h"

namespace quorvane::server::client {

// POST /auth/exchange {"code"}: on success the refresh token is stored and
// then the access token cached (under the refresh lock), and the user of the
// answer is returned. A 401 (an expired or used code) is SessionExpired,
// which the sign-in reports as its own error; nothing is stored on any
// failure.
boost::asio::awaitable<Result<records::UserInfo, ServerError>> exchange_code_call(
    std::shared_ptr<ServerClient> client, std::string code);

// The client's part of signing out: when a refresh token is stored, POST
// /auth/logout {"refreshToken"} is sent and its outcome ignored; then the
// access token is forgotten and the stored token deleted. Fails only with
// TokenStore when the deletion fails.
boost::asio::awaitable<Status<ServerError>> sign_out_call(std::shared_ptr<ServerClient> client);

}  // namespace quorvane::server::client
