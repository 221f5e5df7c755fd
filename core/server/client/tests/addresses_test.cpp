// The change feed's and the sign-in page's addresses made from a base URL,
// and the credential each server's refresh token is kept under.

#include <gtest/gtest.h>

#include <string>

#include "core/server/client/addresses.h"
#include "core/server/client/memory_token_store.h"
#include "core/server/client/token_store.h"

namespace quorvane::server::client {
namespace {

TEST(Addresses, WebsocketUrl) {
    const struct {
        std::string base_url;
        std::string token;
        std::string expected;
    } cases[] = {
        {"https://h", "t", "wss://h/api/v1/ws?token=t"},
        {"http://127.0.0.1:8080/base", "T", "ws://127.0.0.1:8080/base/api/v1/ws?token=T"},
        {"HTTPS://h", "t", "wss://h/api/v1/ws?token=t"},
        {"Http://h", "t", "ws://h/api/v1/ws?token=t"},
        {"h.test", "t", "h.test/api/v1/ws?token=t"},
        {"https:/h", "t", "https:/h/api/v1/ws?token=t"},
        // URL-safe tokens go in as they are; anything else cannot end the
        // query or add a parameter.
        {"https://h", "eyJhbGciOi.J9-_x~Y", "wss://h/api/v1/ws?token=eyJhbGciOi.J9-_x~Y"},
        {"https://h", "a+b&c=d#e f/%", "wss://h/api/v1/ws?token=a%2Bb%26c%3Dd%23e%20f%2F%25"},
        {"https://h", "\u00e9", "wss://h/api/v1/ws?token=%C3%A9"},
        {"https://h", "", "wss://h/api/v1/ws?token="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base_url + " " + c.token);
        EXPECT_EQ(websocket_url(c.base_url, c.token), c.expected);
    }
}

// The sign-in page hangs directly off the base URL, without the "/api/v1" of the REST calls. The
// ports 1 and 65535 are the two ends of the usable range.
TEST(Addresses, SignInStartUrl) {
    EXPECT_EQ(sign_in_start_url("https://h/base", "N-_x", 1),
              "https://h/base/auth/google/start?client=desktop&nonce=N-_x&port=1");
    EXPECT_EQ(sign_in_start_url("http://127.0.0.1:9", "n", 65535),
              "http://127.0.0.1:9/auth/google/start?client=desktop&nonce=n&port=65535");
}

TEST(TokenStores, OneCredentialPerBaseUrlText) {
    EXPECT_EQ(credential_user("https://h"), "refresh-token@https://h");
    MemoryTokenStores stores;
    auto a = stores.token_store_for_server("https://h");
    // The base URL's text is the key as it stands, so a trailing slash gives a separate
    // credential. ServerClient::make strips such slashes from its own copy, so the store must be
    // asked for with the same text throughout.
    auto a_slash = stores.token_store_for_server("https://h/");
    auto a_again = stores.token_store_for_server("https://h");
    // Having no token is a successful read with an empty value, not an error, and removing an
    // absent token succeeds too.
    EXPECT_EQ(a->get().value(), std::nullopt);
    EXPECT_TRUE(a->remove().ok());
    ASSERT_TRUE(a->set("R1").ok());
    ASSERT_TRUE(a->set("R2").ok());
    // Two stores made for the same URL share one entry, and the second set replaced R1 rather than
    // adding to it.
    EXPECT_EQ(a_again->get().value(), "R2");
    EXPECT_EQ(a_slash->get().value(), std::nullopt);
    ASSERT_TRUE(a_slash->set("S1").ok());
    ASSERT_TRUE(a->remove().ok());
    EXPECT_EQ(a_again->get().value(), std::nullopt);
    // Removing the token of one URL leaves the other URL's token in place.
    EXPECT_EQ(a_slash->get().value(), "S1");

    // The failure is set on the whole collection and reaches a store handed out earlier; its text
    // comes back unchanged.
    stores.fail(MemoryTokenStores::Operation::set, "Couldn't access platform storage: locked");
    auto refused = a->set("R3");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Couldn't access platform storage: locked");
    // A refused set leaves the entry as it was, here empty since the removal above.
    EXPECT_EQ(a->get().value(), std::nullopt);
}

}  // namespace
}  // namespace quorvane::server::client
