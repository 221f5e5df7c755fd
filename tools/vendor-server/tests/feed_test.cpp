// The change feed: who may open it, which changes reach whom, raw messages
// from tests, and the two ways the server ends it.

#include <gtest/gtest.h>

#include "feed_client.h"
#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

using testing::project_id;

// Opens feeds to a server, makes changes through ordinary or control calls and reads the messages
// back in the order they arrive. changed() builds the message a change should give, and
// next_json() reads the actual one. As reading waits for something to arrive, silence is not
// tested directly: mark() sends a known text to the open feeds, and finding it next shows that
// nothing came before it. Feeds are therefore opened before the change under test.
Json changed(const std::string& kind, const std::string& id, const std::string& workspace) {
    return {{"type", "changed"}, {"kind", kind}, {"id", id}, {"workspaceId", workspace}};
}

// The next message as JSON; a failure names how the feed ended instead.
Json next_json(FeedClient& feed) {
    const auto e = feed.next();
    if (!e.message) return Json(e.text);
    return Json::parse(e.text);
}

// Sends the same text to every feed, so a test can tell that nothing came
// before it.
void mark(const VendorProcess& server, const std::string& text) {
    server.control("POST", "/_control/feed", {{"message", text}});
}

TEST(VendorServerFeed, OpensForAValidAccessTokenOnly) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    EXPECT_EQ(FeedClient(server.port(), token).status(), 101u);
    EXPECT_EQ(FeedClient(server.port(), "nope").status(), 401u);
    // The token travels percent-encoded in the query.
    server.control("POST", "/_control/tokens", {{"email", "ada@example.test"}, {"accessToken", "a+b&c"}});
    // %2B and %26 decode to + and &, giving the token set above. Sent raw, the & ends the
    // parameter and the token no longer matches.
    EXPECT_EQ(FeedClient(server.port(), "a%2Bb%26c").status(), 101u);
    EXPECT_EQ(FeedClient(server.port(), "a+b&c").status(), 401u);
    EXPECT_EQ(FeedClient(server.port(), "").status(), 401u);
    // The token is valid, but a plain GET does not ask for a WebSocket, so the answer is 426 and
    // not 401.
    EXPECT_EQ(server.call("GET", "/api/v1/ws?token=" + token).status, 426u);
}

TEST(VendorServerFeed, EveryChangeReachesTheMembersOfItsWorkspaceOnce) {
    VendorProcess server;
    const std::string ada = server.tokens("ada@example.test")["accessToken"];
    const std::string bob = server.user_with_token("bob@example.test").second;
    const auto [dan_id, dan] = server.user_with_token("dan@example.test");
    const std::string w = server.control("POST", "/_control/workspaces",
                                         {{"name", "Team"},
                                          {"members",
                                           {{{"email", "ada@example.test"}, {"role", "owner"}},
                                            {{"email", "bob@example.test"}, {"role", "editor"}}}}})["id"];
    FeedClient feed_a(server.port(), ada), feed_b(server.port(), bob), feed_d(server.port(), dan);
    ASSERT_EQ(server.control("GET", "/_control/feed")["connections"], 3);

    // Another client's upload, a test's document, a refused and an accepted edit.
    const Json doc = {{"id", project_id}, {"name", "Orders"}};
    // Three of these four steps are changes: Bob's upload makes version 1, the control call makes
    // version 2, the PUT for 1 is refused and the PUT for 2 goes through. Members therefore get
    // three messages before the mark, and Bob hears of his own upload too.
    ASSERT_EQ(server.call("POST", "/api/v1/workspaces/" + w + "/projects", doc, bob).status, 201u);
    server.control("POST", "/_control/documents", {{"workspaceId", w}, {"kind", "project"}, {"doc", doc}});
    ASSERT_EQ(server.call("PUT", "/api/v1/projects/" + project_id, doc, ada, {{"If-Match", "1"}}).status,
              409u);
    ASSERT_EQ(server.call("PUT", "/api/v1/projects/" + project_id, doc, ada, {{"If-Match", "2"}}).status,
              200u);
    mark(server, "end of edits");
    for (FeedClient* feed : {&feed_a, &feed_b}) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(next_json(*feed), changed("project", project_id, w)) << i;
        EXPECT_EQ(feed->next().text, "end of edits");
    }
    // Dan is no member yet, so the mark is the first thing his feed receives.
    EXPECT_EQ(feed_d.next().text, "end of edits");

    // Dan joins: his feed hears of the workspace, and of its changes from then on.
    ASSERT_EQ(server.call("PUT", "/api/v1/workspaces/" + w + "/members/" + dan_id, {{"role", "viewer"}}, ada)
                  .status,
              200u);
    EXPECT_EQ(next_json(feed_d), changed("workspace", w, w));
    ASSERT_EQ(server.call("DELETE", "/api/v1/projects/" + project_id, nullptr, bob).status, 204u);
    EXPECT_EQ(next_json(feed_d), changed("project", project_id, w));
}

TEST(VendorServerFeed, TestsSendRawTextJsonOrBinaryMessages) {
    VendorProcess server;
    FeedClient feed(server.port(), server.tokens("ada@example.test")["accessToken"]);
    struct Case {
        Json body;
        std::string text;
        bool binary;
    };
    // A string goes out as it is, even when it is not valid JSON. An object is serialized with its
    // keys in sorted order, so kind comes before type.
    const Case cases[] = {
        {{{"message", "{\"type\":\"Changed\"} trailing"}}, "{\"type\":\"Changed\"} trailing", false},
        {{{"message", {{"type", "changed"}, {"kind", "workspace"}}}},
         R"({"kind":"workspace","type":"changed"})",
         false},
        {{{"message", "[1,2]"}, {"binary", true}}, "[1,2]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(server.control("POST", "/_control/feed", c.body), (Json{{"sent", 1}}));
        const auto e = feed.next();
        EXPECT_TRUE(e.message);
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.binary, c.binary);
    }
}

TEST(VendorServerFeed, ADropEndsEveryFeedWithACloseFrameOrAReset) {
    const std::pair<const char*, const char*> cases[] = {
        {"close", "close 1000"}, {"closeAtOnce", "close 1000"}, {"reset", "reset"}};
    for (const auto& [mode, ending] : cases) {
        SCOPED_TRACE(mode);
        // A new server for each mode, so the counts below start from nothing.
        VendorProcess server;
        const std::string token = server.tokens("ada@example.test")["accessToken"];
        FeedClient first(server.port(), token), second(server.port(), token);
        // Reading the mark first shows that both feeds work, so what next() returns after the drop
        // is the ending that the drop caused.
        mark(server, "open");
        ASSERT_EQ(first.next().text, "open");
        ASSERT_EQ(second.next().text, "open");
        EXPECT_EQ(server.control("POST", "/_control/feed/drop", {{"mode", mode}}), (Json{{"dropped", 2}}));
        EXPECT_EQ(first.next().text, ending);
        EXPECT_EQ(second.next().text, ending);
        EXPECT_EQ(server.control("GET", "/_control/feed")["connections"], 0);

        // The drop ends only the feeds open at that moment: the same token connects again and gets
        // messages.
        FeedClient again(server.port(), token);
        EXPECT_EQ(again.status(), 101u);
        mark(server, "reopened");
        EXPECT_EQ(again.next().text, "reopened");
    }
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
