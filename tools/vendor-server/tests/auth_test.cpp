// Signing in through the start page, the code exchange, refresh and
// sign-out, and the bearer token every other call needs.

#include <gtest/gtest.h>

#include "core/text/form_urlencoded.h"
#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

// Uses letters, digits, "-" and "_", which need no escaping in a query, so the tests can paste it
// into a URL and compare it unchanged.
const std::string nonce = "n0nce-_AZaz09n0nce-_AZaz09n0nce-_AZaz09abc";

// The start page's redirect target split up: {path, code, nonce}.
struct Callback {
    std::string prefix, code, nonce;
};

// Expects a location with a query. Code and nonce are form-decoded; one that is missing stays
// empty and shows up in the caller's comparison.
Callback follow(const Reply& start) {
    const std::string location = start.header("location");
    const auto q = location.find('?');
    Callback cb{location.substr(0, q), "", ""};
    for (auto& [k, v] : text::form_parse(location.substr(q + 1))) {
        if (k == "code") cb.code = v;
        if (k == "nonce") cb.nonce = v;
    }
    return cb;
}

// The port is text and not a number so that tests can send ports such as "080" or "x".
std::string start_path(const std::string& port = "54321") {
    return "/auth/google/start?client=desktop&nonce=" + nonce + "&port=" + port;
}

// Follows the whole sign-in for each case: start page, redirect, code exchange, then a call with
// the new token. The code is then tried a second time.
TEST(VendorServerSignIn, StartPageSendsTheBrowserToTheLoopbackListenerWithAOneShotCode) {
    struct Case {
        const char* who;
        bool invite;
        unsigned status;
    };
    const Case cases[] = {
        {"ada@example.test", false, 302},     // the first administrator, by default
        {"new+one@example.test", true, 302},  // an invited address becomes a user
        {"stranger@example.test", false, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // A new server for each case, so that no user, invitation or sign-in choice carries over,
        // and the invitation read at the end is the first in the list.
        VendorProcess server;
        const std::string admin = server.tokens("ada@example.test")["accessToken"];
        if (c.invite) {
            ASSERT_EQ(server.call("POST", "/api/v1/admin/invites", {{"email", c.who}}, admin).status, 201u);
        }
        // Sets who the next browser sign-in is, standing in for the account choice on a real
        // sign-in page.
        server.control("POST", "/_control/sign-in-as", {{"email", c.who}});

        const Reply start = server.call("GET", start_path());
        ASSERT_EQ(start.status, c.status) << start.body;
        // The refused stranger gets no redirect, so there is no code to follow.
        if (c.status != 302) continue;
        const Callback cb = follow(start);
        EXPECT_EQ(cb.prefix, "http://127.0.0.1:54321/auth");
        EXPECT_EQ(cb.nonce, nonce);

        const Reply exchanged = server.call("POST", "/api/v1/auth/exchange", {{"code", cb.code}});
        ASSERT_EQ(exchanged.status, 200u) << exchanged.body;
        const Json tokens = exchanged.json();
        EXPECT_EQ(tokens["user"]["email"], c.who);
        // Of the cases that get this far, the one without an invitation is the first
        // administrator, so the flag is the opposite of invite.
        EXPECT_EQ(tokens["user"]["isAdmin"], !c.invite);
        const Reply me = server.call("GET", "/api/v1/me", nullptr, tokens["accessToken"]);
        EXPECT_EQ(me.json(), tokens["user"]);

        // take_code erases the code on first use, so the same text is now unknown.
        const Reply again = server.call("POST", "/api/v1/auth/exchange", {{"code", cb.code}});
        EXPECT_EQ(again.status, 401u);
        EXPECT_EQ(again.json()["code"], "invalidCode");
        if (c.invite) {
            // Signing in, not the invitation itself, is what should fill acceptedAt.
            const Json invites = server.call("GET", "/api/v1/admin/invites", nullptr, admin).json();
            EXPECT_FALSE(invites[0]["acceptedAt"].is_null()) << invites.dump();
        }
    }
}

// The first four targets lack or spoil the client or the nonce; the rest have a bad port: zero,
// one above the highest, a leading zero and no number.
TEST(VendorServerSignIn, StartPageRefusesLinksTheDesktopDoesNotMake) {
    VendorProcess server;
    const std::string cases[] = {
        "/auth/google/start?nonce=" + nonce + "&port=1",
        "/auth/google/start?client=web&nonce=" + nonce + "&port=1",
        "/auth/google/start?client=desktop&port=1",
        "/auth/google/start?client=desktop&nonce=&port=1",
        start_path("0"),
        start_path("65536"),
        start_path("080"),
        start_path("x"),
    };
    for (const auto& target : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(server.call("GET", target).status, 400u);
    }
    // The highest valid port passes, which shows that the refusals come from the spoiled parts and
    // that the range ends at 65535.
    EXPECT_EQ(server.call("GET", start_path("65535")).status, 302u);
}

// Walks two grants of one user. The first is spent by a refresh, the second is ended by a
// sign-out, and the difference shows in whether their access tokens still work.
TEST(VendorServerSignIn, RefreshSpendsTheRefreshTokenAndSignOutEndsBothTokens) {
    VendorProcess server;
    const Json first = server.tokens("ada@example.test");
    // The exact texts can be expected because this is the first grant on a fresh server and the
    // numbering starts at 1. The refresh below makes the second grant, hence A2 and R2.
    EXPECT_EQ(first, (Json{{"accessToken", "A1"}, {"refreshToken", "R1"}}));

    const Reply refreshed = server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", "R1"}});
    ASSERT_EQ(refreshed.status, 200u);
    const Json second = refreshed.json();
    EXPECT_EQ(second["accessToken"], "A2");
    EXPECT_EQ(second["refreshToken"], "R2");
    EXPECT_EQ(second["user"]["email"], "ada@example.test");

    const Reply spent = server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", "R1"}});
    EXPECT_EQ(spent.status, 401u);
    EXPECT_EQ(spent.json()["code"], "invalidRefreshToken");
    // Access tokens of earlier grants stay usable until sign-out.
    EXPECT_EQ(server.call("GET", "/api/v1/me", nullptr, "A1").status, 200u);

    // R2 belongs to the same grant as A2, so both stop working: the access token on the next call
    // and the refresh token on the one after.
    EXPECT_EQ(server.call("POST", "/api/v1/auth/logout", {{"refreshToken", "R2"}}).status, 204u);
    EXPECT_EQ(server.call("GET", "/api/v1/me", nullptr, "A2").status, 401u);
    EXPECT_EQ(server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", "R2"}}).status, 401u);
    // Signing out with a token the server does not know is no failure.
    EXPECT_EQ(server.call("POST", "/api/v1/auth/logout", {{"refreshToken", "nope"}}).status, 204u);
}

// Covers tokens whose texts the test picks, here with "+" and "&", which would change meaning if
// they were form-decoded on the way.
TEST(VendorServerSignIn, ChosenTokenTextsAreIssuedAsGivenOnce) {
    VendorProcess server;
    const Json chosen =
        server.control("POST", "/_control/tokens",
                       {{"email", "ada@example.test"}, {"accessToken", "a+b&c"}, {"refreshToken", "R0"}});
    EXPECT_EQ(chosen, (Json{{"accessToken", "a+b&c"}, {"refreshToken", "R0"}}));
    EXPECT_EQ(server.call("GET", "/api/v1/me", nullptr, "a+b&c").status, 200u);
    // R0 is already taken, so the call is a conflict even though it leaves the access token to be
    // numbered.
    EXPECT_EQ(server.call("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"refreshToken", "R0"}})
                  .status,
              409u);
    // Tokens are issued to existing users; an unknown address does not create one.
    EXPECT_EQ(server.call("POST", "/_control/tokens", {{"email", "nobody@example.test"}}).status, 404u);
}

TEST(VendorServerSignIn, CallsWithoutAValidBearerTokenAre401) {
    VendorProcess server;
    // Issues A1, so that the cases with a wrong scheme carry a token that is really valid and fail
    // by the scheme alone.
    server.tokens("ada@example.test");
    // No header, an unknown token, the scheme in lower case and another scheme. The scheme is thus
    // expected to match in case as well.
    const Headers cases[] = {
        {},
        {{"Authorization", "Bearer nope"}},
        {{"Authorization", "bearer A1"}},
        {{"Authorization", "Basic A1"}},
    };
    for (const Headers& headers : cases) {
        SCOPED_TRACE(headers.empty() ? "none" : headers[0].second);
        const Reply r = server.call("GET", "/api/v1/workspaces", nullptr, "", headers);
        EXPECT_EQ(r.status, 401u);
        EXPECT_EQ(r.json()["code"], "unauthorized");
    }
    // With a valid token the same path answers, and the other errors come through: 404 for an
    // unknown path, 405 for a known path with a method it does not take.
    EXPECT_EQ(server.call("GET", "/api/v1/workspaces", nullptr, "A1").status, 200u);
    EXPECT_EQ(server.call("GET", "/api/v1/nothing", nullptr, "A1").status, 404u);
    EXPECT_EQ(server.call("PATCH", "/api/v1/workspaces", nullptr, "A1").status, 405u);
}

// The first administrator exists from the start, so a user added later is second. The list is read
// with Bob's token, so it is open to users who are not administrators.
TEST(VendorServerSignIn, UsersListsEveryUserInTheOrderTheyCame) {
    VendorProcess server;
    const auto [bob_id, bob] = server.user_with_token("bob@example.test");
    const Json users = server.call("GET", "/api/v1/users", nullptr, bob).json();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[0]["email"], "ada@example.test");
    // Compares the whole object, so an extra or missing member fails too. The avatar is empty
    // because State::info fills in a blank one.
    EXPECT_EQ(users[1], (Json{{"id", bob_id},
                              {"email", "bob@example.test"},
                              {"name", "bob@example.test"},
                              {"avatarUrl", ""},
                              {"isAdmin", false}}));
    // An address can belong to one user, so adding Bob again is a conflict.
    EXPECT_EQ(server.call("POST", "/_control/users", {{"email", "bob@example.test"}}).status, 409u);
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
