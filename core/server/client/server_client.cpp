#include "core/server/client/server_client.h"

#include <cassert>

#include <boost/asio/use_awaitable.hpp>

#include "core/http/async_execute.h"
#include "core/json/writer.h"
#include "core/server/answer_errors.h"
#include "core/server/records/answers.h"
#include "core/url/url.h"

namespace quorvane::server::client {
namespace {

// The server's own client: no User-Agent and no cookie store, its own time
// limits, and redirects that never carry the bearer token or a body to
// another origin (a cross-origin 307 or 308 fails instead of repeating the
// request there). Answers past the JSON answers' limit are not held: the
// status then decides as for an answer whose body broke off. A call that
// changes something (every method but GET) goes on a connection of its
// own, so that it reaches the server at most once: the engine resends a
// request on a reused connection that closes without an answer, and a
// second POST would start a second run or spend a rotated refresh token.
// Everything else keeps the executor's defaults: Accept "*/*", at most 10
// redirects, certificates verified.
http::ExecutorOptions server_http_options(const ServerLimits& limits) {
    http::ExecutorOptions options;
    options.timeout_ms = limits.call_ms;
    options.connect_timeout_ms = limits.connect_ms;
    options.pool_idle_timeout_ms = kServerPoolIdleTimeoutMs;
    options.follow_redirects = true;
    options.verify_tls = true;
    options.send_user_agent = false;
    options.keep_cookies = false;
    options.repeat_requests_across_origins = false;
    options.body_limit_bytes = records::kJsonAnswerLimitBytes;
    options.fresh_connections_for_writes = true;
    return options;
}

// The executor's outcome as an answer: a head whose body broke off is still
// an answer, so that its status decides (a 401 is renewed and resent).
Result<Answer, ServerError> received(http::ExecuteResult result) {
    if (result.ok()) {
        run::HttpResponse& r = result.value();
        return Answer{r.status, std::move(r.headers), std::move(r.body), true, false, std::nullopt};
    }
    const http::ExecutorError& failure = result.error();
    if (failure.out_of_memory) return fail(decode_error());
    if (failure.head_status)
        return Answer{*failure.head_status, {}, {}, false, failure.body_over_limit, failure.declared_length};
    return fail(exchange_error(failure));
}

boost::asio::awaitable<Result<Answer, ServerError>> send(std::shared_ptr<ServerClient> client, Method method,
                                                         std::string path, std::optional<std::string> token,
                                                         std::optional<json::Value> body,
                                                         std::optional<std::int64_t> expected_version,
                                                         TimeLimit limit) {
    // Checked here, not left to the HTTP engine, which would guess a scheme
    // for "host/path" and try other protocols for other schemes.
    auto url = url::parse_url(client->base_url() + "/api/v1" + path);
    if (!url.ok() || (url->scheme != "http" && url->scheme != "https"))
        co_return fail(offline_error(TransportFailure::Builder));

    run::PreparedRequest request;
    request.method = std::string(method_text(method));
    request.url = url->href();
    request.body = run::NoneBody{};
    if (token) {
        // nghttp2 writes Authorization as a never-indexed literal, so HTTP/2
        // header compression never keeps the token in its tables.
        request.headers.emplace_back("Authorization", "Bearer " + *token);
        request.auth_header = 0;
    }
    if (expected_version) request.headers.emplace_back("If-Match", std::to_string(*expected_version));
    if (body) request.body = run::BytesBody{json::to_compact_text(*body), "application/json"};
    http::ExecuteResult result = co_await http::async_execute(client->http(limit), std::move(request), true,
                                                              boost::asio::use_awaitable);
    co_return received(std::move(result));
}

}  // namespace

std::string_view method_text(Method method) {
    switch (method) {
        case Method::get:
            return "GET";
        case Method::post:
            return "POST";
        case Method::put:
            return "PUT";
        case Method::del:
            return "DELETE";
    }
    return "GET";
}

Result<std::shared_ptr<ServerClient>, ServerError> ServerClient::make(
    std::string_view base_url, std::shared_ptr<const TokenStore> token_store, ServerLimits limits) {
    while (!base_url.empty() && base_url.back() == '/')
        base_url.remove_suffix(1);
    auto http = http::build_http_clients(server_http_options(limits));
    if (!http.ok()) return fail(exchange_error(http.error()));
    std::shared_ptr<ServerClient> client(new ServerClient());
    client->base_url_ = std::string(base_url);
    client->http_ = std::move(http).value();
    client->probe_http_ = http::with_time_limit(client->http_, limits.probe_ms);
    client->token_store_ = std::move(token_store);
    return client;
}

std::optional<std::string>& ServerClient::access_token(
    [[maybe_unused]] const async::AsyncMutex::Guard& held) {
    assert(held.guards(refresh_lock_));
    return access_token_;
}

boost::asio::awaitable<Result<Answer, ServerError>> build_api_request(
    std::shared_ptr<ServerClient> client, Method method, std::string path, std::string token,
    std::optional<json::Value> body, std::optional<std::int64_t> expected_version, TimeLimit limit) {
    return send(std::move(client), method, std::move(path), std::move(token), std::move(body),
                expected_version, limit);
}

boost::asio::awaitable<Result<Answer, ServerError>> send_without_token(std::shared_ptr<ServerClient> client,
                                                                       Method method, std::string path,
                                                                       std::optional<json::Value> body) {
    return send(std::move(client), method, std::move(path), std::nullopt, std::move(body), std::nullopt,
                TimeLimit::call);
}

Result<Answer, ServerError> decode_server_response(Answer answer) {
    if (auto error = status_error(answer.status, answer.body_complete ? answer.body : std::string_view()))
        return fail(std::move(*error));
    return answer;
}

}  // namespace quorvane::server::client
