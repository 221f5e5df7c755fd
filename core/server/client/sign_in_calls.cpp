/*
 * Turns a sign-in code into stored and cached tokens, and undoes that at sign-out. Both calls send
 * without a bearer token and then change two places: the token store, which holds the refresh
 * token, and the client's cached access token. Signing in fills the store before the cache;
 * signing out empties the cache before the store.
 */
#include "core/server/client/sign_in_calls.h"

#include <utility>

#include "core/server/client/authorized_calls.h"

// Arguments of co_await expressions below are named objects: g++ 12
// destroys some temporaries built inside a co_await expression twice.

namespace quorvane::server::client {

boost::asio::awaitable<Result<records::UserInfo, ServerError>> exchange_code_call(
    std::shared_ptr<ServerClient> client, std::string code) {
    std::optional<json::Value> body = json::Value::object();
    (*body)["code"] = std::move(code);
    std::string path = "/auth/exchange";
    auto answer = co_await send_without_token(client, Method::post, std::move(path), std::move(body));
    // This catches failures to get an answer; a refusing status still arrives as an answer and is
    // left to the next step.
    if (!answer) co_return fail(std::move(answer).error());
    auto tokens = store_token_answer(*client, std::move(answer).value());
    if (!tokens) co_return fail(std::move(tokens).error());
    std::optional<std::string> access = std::move(tokens->access_token);
    // Reached once the refresh token is stored, so a failed store leaves the cached access token
    // as it was.
    co_await set_access_token(client, std::move(access));
    co_return std::move(tokens->user);
}

boost::asio::awaitable<Status<ServerError>> sign_out_call(std::shared_ptr<ServerClient> client) {
    auto stored = client->token_store().get();
    // A store that cannot be read is treated like an empty one: the server is not told, but the
    // local steps below still run.
    if (stored.ok() && stored.value()) {
        std::optional<json::Value> body = json::Value::object();
        (*body)["refreshToken"] = std::move(*stored.value());
        std::string path = "/auth/logout";
        // Best effort: the sign-out completes here whatever the server says.
        static_cast<void>(
            co_await send_without_token(client, Method::post, std::move(path), std::move(body)));
    }
    // An absent token clears the cache, and doing so first means the access token is gone even
    // when the deletion below fails.
    std::optional<std::string> none;
    co_await set_access_token(client, std::move(none));
    auto removed = client->token_store().remove();
    if (!removed) co_return fail(ServerError::token_store(std::move(removed).error()));
    co_return Unit{};
}

}  // namespace quorvane::server::client
