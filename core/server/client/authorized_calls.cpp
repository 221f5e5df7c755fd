/*
 * Keeps a signed-in client's calls supplied with an access token. send_authorized gets a token
 * from refresh_session_token, sends, and on a 401 goes back with the refused token for another
 * before its second and last send. The cached access token is reached only with the guard of the
 * refresh lock, while the refresh token lives in the client's token store. A renewal holds that
 * lock from its look at the cache until the new token is cached.
 */
#include "core/server/client/authorized_calls.h"

#include <utility>

// Arguments of co_await expressions below are named objects: g++ 12
// destroys some temporaries built inside a co_await expression twice.

namespace quorvane::server::client {

// Each step runs only if the one before succeeded, and the tokens are handed back only once the
// refresh token is saved, so a caller never caches an access token whose partner was not stored.
Result<records::TokenResponse, ServerError> store_token_answer(const ServerClient& client, Answer answer) {
    auto passed = decode_server_response(std::move(answer));
    if (!passed) return fail(std::move(passed).error());
    auto tokens = read_token_response(*passed);
    if (!tokens) return fail(std::move(tokens).error());
    auto saved = client.token_store().set(tokens->refresh_token);
    if (!saved) return fail(ServerError::token_store(std::move(saved).error()));
    return tokens;
}

boost::asio::awaitable<Result<std::string, ServerError>> refresh_session_token(
    std::shared_ptr<ServerClient> client, std::optional<std::string> stale) {
    async::AsyncMutex::Guard held = co_await client->refresh_lock().lock();
    std::optional<std::string>& cached = client->access_token(held);
    // If two calls are refused with token A, the first renews it to B; the second then gets the
    // lock with A as stale, finds B and returns it without a request.
    if (cached && (!stale || *cached != *stale)) co_return *cached;

    auto stored = client->token_store().get();
    if (!stored) co_return fail(ServerError::token_store(std::move(stored).error()));
    if (!*stored) co_return fail(ServerError::not_logged_in());

    std::optional<json::Value> body = json::Value::object();
    (*body)["refreshToken"] = std::move(**stored);
    std::string path = "/auth/refresh";
    // Sent without a token because send_authorized would come back to this function, whose lock is
    // already held.
    auto answer = co_await send_without_token(client, Method::post, std::move(path), std::move(body));
    if (!answer) co_return fail(std::move(answer).error());

    // Handled before store_token_answer, which would report the status but leave both tokens in
    // place. Other refused statuses, such as 500, do just that, so a later call can try the same
    // refresh token again.
    if (answer->status == 401) {
        // Forgotten first: a new access token is never cached while its
        // refresh token is gone, and an old one never outlives the sign-in.
        cached.reset();
        auto removed = client->token_store().remove();
        if (!removed) co_return fail(ServerError::token_store(std::move(removed).error()));
        co_return fail(ServerError::session_expired());
    }
    auto tokens = store_token_answer(*client, std::move(answer).value());
    if (!tokens) co_return fail(std::move(tokens).error());
    cached = tokens->access_token;
    co_return std::move(tokens->access_token);
}

boost::asio::awaitable<Result<Answer, ServerError>> send_authorized(
    std::shared_ptr<ServerClient> client, Method method, std::string path, std::optional<json::Value> body,
    std::optional<std::int64_t> expected_version, TimeLimit limit) {
    // With no stale token, whatever is cached will do.
    std::optional<std::string> no_stale_token;
    auto token = co_await refresh_session_token(client, std::move(no_stale_token));
    if (!token) co_return fail(std::move(token).error());

    // The first send gets copies, since the path and body are needed again if the token is
    // refused.
    std::string first_path = path;
    std::optional<json::Value> first_body = body;
    std::string first_token = *token;
    auto answer = co_await build_api_request(client, method, std::move(first_path), std::move(first_token),
                                             std::move(first_body), expected_version, limit);
    if (!answer) co_return fail(std::move(answer).error());
    if (answer->status != 401) co_return decode_server_response(std::move(answer).value());

    // The refused answer is dropped unread; the second answer is final, so a
    // second 401 ends as SessionExpired with the new tokens still stored.
    std::optional<std::string> stale = std::move(token).value();
    auto renewed = co_await refresh_session_token(client, std::move(stale));
    if (!renewed) co_return fail(std::move(renewed).error());
    std::string second_token = std::move(renewed).value();
    auto again = co_await build_api_request(client, method, std::move(path), std::move(second_token),
                                            std::move(body), expected_version, limit);
    if (!again) co_return fail(std::move(again).error());
    co_return decode_server_response(std::move(again).value());
}

boost::asio::awaitable<void> set_access_token(std::shared_ptr<ServerClient> client,
                                              std::optional<std::string> token) {
    // Waits for a running renewal to finish, so that renewal cannot overwrite the value set here.
    async::AsyncMutex::Guard held = co_await client->refresh_lock().lock();
    client->access_token(held) = std::move(token);
}

}  // namespace quorvane::server::client
