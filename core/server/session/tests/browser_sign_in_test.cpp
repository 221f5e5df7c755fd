// The whole browser sign-in without a browser, against the stand-in vendor
// server: the start page, fetched as a browser does, sends it to the
// listener with a code; the code is traded for tokens, the refresh token
// stored and the access token cached.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <boost/asio/thread_pool.hpp>

#include "core/server/client/addresses.h"
#include "core/server/client/authorized_calls.h"
#include "core/server/client/sign_in_calls.h"
#include "core/server/client/typed_calls.h"
#include "core/server/session/session.h"
#include "core/server/session/sign_in_listener.h"
#include "core/server/testing/support.h"

namespace quorvane::server::testing {
namespace {

using session::CodeReceiver;

std::string outcome(const ServerError& e) {
    return server_error_code(e) + " | " + server_error_display(e);
}

struct BrowserSignIn : ::testing::Test {
    BrowserSignIn() { EXPECT_TRUE(session->set_base_url(server.url()).ok()); }

    // What the browser does with the start page: follow its one redirect
    // to the listener and show the page that comes back.
    std::string follow_start_page(const std::string& start_url) {
        const auto start = raw_get(start_url);
        EXPECT_TRUE(start);
        EXPECT_EQ(start->rfind("HTTP/1.1 302", 0), 0u) << *start;
        const std::string location = raw_header(*start, "location");
        const auto landed = raw_get(location);
        EXPECT_TRUE(landed);
        return landed.value_or("");
    }

    VendorProcess server;
    TempDir dir;
    std::shared_ptr<MemoryTokenStores> stores = std::make_shared<MemoryTokenStores>();
    std::shared_ptr<session::ServerSession> session =
        session::load_server_session(dir.path() / "server.json", stores);
    boost::asio::thread_pool pool{4};
};

TEST_F(BrowserSignIn, FromTheStartPageToAStoredToken) {
    auto client = session->current_client();
    ASSERT_TRUE(client);
    EXPECT_FALSE(session->server_state_snapshot().ok());

    auto started = session::start_sign_in_listener(*session, pool.get_executor());
    ASSERT_TRUE(started.ok());
    const std::string start_url =
        client::sign_in_start_url(client->base_url(), started->nonce, started->port);
    const std::string page = follow_start_page(start_url);
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    EXPECT_NE(page.find("Signed in to Quorvane. You can close this tab."), std::string::npos);

    const auto received = run(pool, started->receiver->wait(std::chrono::seconds(60)));
    ASSERT_EQ(received.outcome, CodeReceiver::Outcome::code);
    server.control("DELETE", "/_control/log");
    auto user = run(pool, client::exchange_code_call(client, received.code));
    ASSERT_TRUE(user.ok()) << outcome(user.error());
    EXPECT_EQ(user->email, "ada@example.test");
    const auto stored = stores->stored(client->base_url());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(session->server_state_snapshot().ok());

    // The exchange carried the code alone and no bearer token; the access
    // token it gave is cached, so the next call renews nothing.
    ASSERT_TRUE(run(pool, client::list_workspaces_call(client)).ok());
    const Json log = server.control("GET", "/_control/log");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0]["path"], "/api/v1/auth/exchange");
    EXPECT_EQ(log[0]["body"], R"({"code":")" + received.code + R"("})");
    EXPECT_FALSE(log[0]["headers"].contains("authorization"));
    EXPECT_EQ(log[1]["path"], "/api/v1/workspaces");
    EXPECT_EQ(stores->stored(client->base_url()), stored);

    // A code is good once: the second exchange is refused and stores nothing.
    stores->put(client->base_url(), "kept");
    auto again = run(pool, client::exchange_code_call(client, received.code));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(outcome(again.error()), "sessionExpired | your session has expired, please sign in again");
    EXPECT_EQ(stores->stored(client->base_url()), "kept");
}

TEST_F(BrowserSignIn, SigningOutForgetsBothTokens) {
    auto client = session->current_client();
    const Json tokens = server.tokens("ada@example.test");
    stores->put(client->base_url(), tokens["refreshToken"]);
    run(pool, client::set_access_token(client, std::optional<std::string>(tokens["accessToken"])));
    server.control("DELETE", "/_control/log");

    ASSERT_TRUE(run(pool, client::sign_out_call(client)).ok());
    EXPECT_FALSE(stores->stored(client->base_url()));
    const Json log = server.control("GET", "/_control/log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["path"], "/api/v1/auth/logout");
    EXPECT_FALSE(log[0]["headers"].contains("authorization"));
    auto next = run(pool, client::list_workspaces_call(client));
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(outcome(next.error()), "notLoggedIn | not signed in");
}

}  // namespace
}  // namespace quorvane::server::testing
