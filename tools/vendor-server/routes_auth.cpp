// Signing in: the browser's start page, the code exchange, token refresh and
// sign-out, and who the bearer is.

#include <charconv>

#include "core/text/form_urlencoded.h"
#include "request_bodies.h"
#include "route.h"
#include "state.h"

namespace quorvane::vendor_server {
namespace {

// The user the browser signs in as: an existing user, or an invited address
// that becomes a user now. Either accepts the address's invitation.
const User* sign_in_user(State& state) {
    // The address comes from the state, not from the request, so a test chooses who signs in
    // before the browser opens the page.
    const std::string& email = state.sign_in_email;
    Invite* invite = nullptr;
    // There is no early exit: with several invitations for one address, the last is the one
    // accepted.
    for (auto& i : state.invites)
        if (i.email == email) invite = &i;
    const User* user = state.user_by_email(email);
    if (!user && invite) user = &state.add_user(email, email.substr(0, email.find('@')), false);
    if (user && invite && !invite->accepted_at) invite->accepted_at = state.now();
    return user;
}

// Stands in for the identity provider's pages: it has already asked the
// user, and sends the browser back to the desktop's loopback listener.
Answer start_page(Context& ctx, const Call& call) {
    const auto client = query_value(call.query, "client");
    const auto nonce = query_value(call.query, "nonce");
    const auto port_text = query_value(call.query, "port");
    unsigned port = 0;
    // from_chars stops at the first non-digit, so "80x" would read as 80; comparing the number's
    // own text with the input refuses that, and "080" as well. "70000" parses but fails the range
    // check.
    const bool port_ok =
        port_text && !port_text->empty() &&
        std::from_chars(port_text->data(), port_text->data() + port_text->size(), port).ec == std::errc{} &&
        std::to_string(port) == *port_text && port >= 1 && port <= 65535;
    if (client != "desktop" || !nonce || nonce->empty() || !port_ok)
        return html_answer(400,
                           "<!doctype html><title>Sign-in</title><p>This sign-in link is not valid.</p>");
    const User* user = sign_in_user(ctx.state);
    if (!user)
        return html_answer(403,
                           "<!doctype html><title>Sign-in</title><p>This address has not been invited.</p>");
    std::string location = "http://127.0.0.1:" + std::to_string(port) + "/auth?code=";
    // The code and nonce are form-encoded so that characters such as "&" cannot split the query
    // the desktop reads.
    text::append_form_component(location, ctx.state.new_code(user->id));
    location += "&nonce=";
    text::append_form_component(location, *nonce);
    Answer answer = html_answer(302, "<!doctype html><title>Sign-in</title><p>Returning to the app.</p>");
    answer.headers.emplace_back("Location", std::move(location));
    return answer;
}

// The user must exist, as the lookup is dereferenced unchecked; both callers pass an id the state
// has just given them for a code or refresh token.
Answer token_answer(State& state, const text::Uuid& user_id) {
    const Grant& g = state.grant(user_id);
    return record_answer(TokenAnswer{g.access_token, g.refresh_token, state.info(*state.user(user_id))});
}

Answer exchange(Context& ctx, const Call& call) {
    auto body = read_body<CodeBody>(call);
    if (!body) return std::move(body).error();
    auto user = ctx.state.take_code(body->code);
    if (!user) return error_answer(401, "invalidCode", "The sign-in code is not valid or was used already.");
    return token_answer(ctx.state, *user);
}

// Works like exchange, with a refresh token in place of the code; a token the state does not
// accept gives 401.
Answer refresh(Context& ctx, const Call& call) {
    auto body = read_body<RefreshBody>(call);
    if (!body) return std::move(body).error();
    auto user = ctx.state.spend_refresh_token(body->refresh_token);
    if (!user) return error_answer(401, "invalidRefreshToken", "The refresh token is not valid.");
    return token_answer(ctx.state, *user);
}

// The answer is the same whatever token the body names, since the result of sign_out is not
// examined.
Answer logout(Context& ctx, const Call& call) {
    auto body = read_body<RefreshBody>(call);
    if (!body) return std::move(body).error();
    ctx.state.sign_out(body->refresh_token);
    return no_content();
}

// Dereferences call.user, so its route has to stay signed_in.
Answer me(Context& ctx, const Call& call) {
    return record_answer(ctx.state.info(*call.user));
}

Answer users(Context& ctx, const Call&) {
    std::vector<UserInfo> all;
    for (const auto& u : ctx.state.users())
        all.push_back(ctx.state.info(u));
    return record_answer(all);
}

// The exchange, refresh and logout rows are open to anyone because their callers identify
// themselves by the code or refresh token in the body.
constexpr Route kAuthRoutes[] = {
    {"GET", "/auth/google/start", Access::anyone, start_page},
    {"POST", "/api/v1/auth/exchange", Access::anyone, exchange},
    {"POST", "/api/v1/auth/refresh", Access::anyone, refresh},
    {"POST", "/api/v1/auth/logout", Access::anyone, logout},
    {"GET", "/api/v1/me", Access::signed_in, me},
    {"GET", "/api/v1/users", Access::signed_in, users},
};

}  // namespace

std::span<const Route> auth_routes() {
    return kAuthRoutes;
}

}  // namespace quorvane::vendor_server
