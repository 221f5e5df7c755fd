#pragma once
// ServerClient: the client of one vendor server's API. It holds the base
// URL, an HTTP client of its own, the credential of this server's refresh
// token and the access token obtained last. Shared by reference count among
// every task that calls the server, and replaced whole, never edited, when
// the base URL changes.
//
// This file holds the construction, the one operation that sends a REST call
// (build_api_request) and the check every answer passes before it is used
// (decode_server_response).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/async/async_mutex.h"
#include "core/base/result.h"
#include "core/http/executor.h"
#include "core/json/value.h"
#include "core/run/http_response.h"
#include "core/server/client/token_store.h"
#include "core/server/server_error.h"

namespace quorvane::server::client {

inline constexpr std::uint64_t kServerConnectTimeoutMs = 5000;
inline constexpr std::uint64_t kServerRequestTimeoutMs = 30000;  // connecting to the end of the body
inline constexpr std::uint64_t kServerPoolIdleTimeoutMs = 4000;
// A probe asks whether the server answers at all right after a call that
// got no answer: shorter than a call's limit, so that a server gone mid-pass
// ends the pass within the two waits, and long enough for a busy server's
// workspace list.
inline constexpr std::uint64_t kServerProbeTimeoutMs = 10000;

// The time limits of one client; tests lower them, the program keeps these.
struct ServerLimits {
    std::uint64_t connect_ms = kServerConnectTimeoutMs;
    std::uint64_t call_ms = kServerRequestTimeoutMs;
    std::uint64_t probe_ms = kServerProbeTimeoutMs;
};

// Which of the client's time limits one call runs under.
enum class TimeLimit { call, probe };

enum class Method { get, post, put, del };
std::string_view method_text(Method method);  // "GET", "POST", "PUT", "DELETE"

// The server's answer to one call. The body has been received with the head;
// when it broke off, or grew past the JSON answers' limit (it is then not
// held: `body_over_limit`, with the length the head declared, if any),
// `body_complete` is false and the body is empty.
struct Answer {
    std::uint16_t status = 0;
    run::HeaderList headers;  // lower-case names
    std::string body;
    bool body_complete = true;
    bool body_over_limit = false;
    std::optional<std::uint64_t> declared_length;
};

class ServerClient {
  public:
    // The base URL loses its trailing "/" characters, nothing else: the
    // settings check its form before it gets here. Offline with the HTTP
    // client's phrase when that client cannot be built.
    static Result<std::shared_ptr<ServerClient>, ServerError> make(
        std::string_view base_url, std::shared_ptr<const TokenStore> token_store, ServerLimits limits = {});

    const std::string& base_url() const { return base_url_; }
    const http::HttpExecutor& http(TimeLimit limit = TimeLimit::call) const {
        return limit == TimeLimit::probe ? probe_http_ : http_;
    }
    const TokenStore& token_store() const { return *token_store_; }

    // Serialises every change of the access token: the refresh, sign-in
    // and sign-out take it.
    async::AsyncMutex& refresh_lock() { return refresh_lock_; }
    // The access token obtained last, absent at first; only with the
    // refresh lock held (pass its guard).
    std::optional<std::string>& access_token(const async::AsyncMutex::Guard& held);

  private:
    ServerClient() = default;
    std::string base_url_;
    http::HttpExecutor http_;
    http::HttpExecutor probe_http_;  // the same engine and pool, on the probe's limit
    std::shared_ptr<const TokenStore> token_store_;
    async::AsyncMutex refresh_lock_;
    std::optional<std::string> access_token_;
};

// Sends "{base}/api/v1{path}" (the path begins with "/", may carry a query
// and is not escaped here) with "Authorization: Bearer {token}", an If-Match
// of the expected version, and the body as compact JSON with Content-Type
// application/json, in that order. The answer whatever its status, or
// Offline when none came within the limit (the text never holds the URL);
// Decode when memory ran out while it was received.
boost::asio::awaitable<Result<Answer, ServerError>> build_api_request(
    std::shared_ptr<ServerClient> client, Method method, std::string path, std::string token,
    std::optional<json::Value> body, std::optional<std::int64_t> expected_version,
    TimeLimit limit = TimeLimit::call);

// The same road without a bearer token, for the calls that carry none: the
// token refresh, the sign-in code exchange and the sign-out.
boost::asio::awaitable<Result<Answer, ServerError>> send_without_token(std::shared_ptr<ServerClient> client,
                                                                       Method method, std::string path,
                                                                       std::optional<json::Value> body);

// The answer itself for a status from 200 to 299. Otherwise 401
// SessionExpired, 403 Forbidden, 404 NotFound, 409 with a current version
// VersionConflict, and every other status Server with the error body's code
// and message; a body that broke off or does not read counts as empty.
Result<Answer, ServerError> decode_server_response(Answer answer);

}  // namespace quorvane::server::client
