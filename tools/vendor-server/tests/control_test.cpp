// The tests' own control calls: scripted answers (padded, cut short,
// dropped), the request log and the update feed's answer.

#include <chrono>
#include <future>

#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "feed_client.h"
#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

// Drives a fresh server in each test through its /_control routes and checks what ordinary clients
// then see. A script posted to /_control/script is matched by method and path and changes the
// answers to come; call() or a raw socket shows the effect, with status 0 standing for no whole
// answer. Scripts, held requests, the log and the latest version live in the server process, so
// order matters within a test: a script has to be posted before the request it is meant for, and a
// held request has to be seen waiting before it is released.
TEST(VendorServerScripts, ScriptedAnswersReplaceDelayOrDropTheNextRequestsOfOneMethodAndPath) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    struct Case {
        const char* what;
        Json script;  // method and path default to GET /api/v1/workspaces
        std::string method, target;
        unsigned status;
        std::string body, content_type;
        int min_ms = 0;
    };
    const std::string list = "/api/v1/workspaces";
    // The cases run in order against one server and build on each other; one with an empty script
    // posts nothing and meets what the earlier ones left. The 503 script has times 2, so it
    // answers the first two requests, and the third gets the real empty list. padTo 10 fills up
    // the two characters of [] with eight spaces.
    const Case cases[] = {
        {"a JSON body",
         {{"status", 503}, {"body", {{"code", "busy"}}}, {"times", 2}},
         "GET",
         list,
         503,
         R"({"code":"busy"})",
         "application/json"},
        {"the second of two", {}, "GET", list, 503, R"({"code":"busy"})", "application/json"},
        {"then the real answer", {}, "GET", list, 200, "[]", "application/json"},
        {"a text body and headers",
         {{"status", 500},
          {"body", "<html>oops</html>"},
          {"headers", {{"Content-Type", "text/html"}, {"X-Why", "test"}}}},
         "GET",
         list,
         500,
         "<html>oops</html>",
         "text/html"},
        {"a dropped connection", {{"drop", true}}, "GET", list, 0, "", ""},
        {"a delayed real answer", {{"delayMs", 300}}, "GET", list, 200, "[]", "application/json", 300},
        {"a real answer padded", {{"padTo", 10}}, "GET", list, 200, "[]        ", "application/json"},
        {"a cut answer is no whole answer",
         {{"status", 200}, {"body", "[1,2,3]"}, {"cutAfter", 3}},
         "GET",
         list,
         0,
         "",
         ""},
        {"another method is not scripted",
         {{"method", "POST"}, {"status", 418}},
         "GET",
         list,
         200,
         "[]",
         "application/json"},
        {"the query is not part of the path",
         {{"path", "/api/v1/suites/x/runs"}, {"status", 204}},
         "GET",
         "/api/v1/suites/x/runs?before=y",
         204,
         "",
         ""},
        {"latest.json",
         {{"path", "/downloads/latest.json"}, {"status", 404}},
         "GET",
         "/downloads/latest.json",
         404,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.script.empty()) {
            Json script = c.script;
            if (!script.contains("method")) script["method"] = "GET";
            if (!script.contains("path")) script["path"] = list;
            server.control("POST", "/_control/script", script);
        }
        const auto start = std::chrono::steady_clock::now();
        const Reply r = server.call(c.method, c.target, nullptr, token);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header("content-type"), c.content_type);
        // A lower bound only, so a slow machine cannot fail the delayed case; 0 makes the check
        // hold for the others.
        EXPECT_GE(elapsed, std::chrono::milliseconds(c.min_ms));
        if (std::string(c.what) == "a text body and headers") {
            EXPECT_EQ(r.header("x-why"), "test");
        }
    }
    // The POST script is still waiting for its request.
    EXPECT_EQ(server.call("POST", list, {{"name", "W"}}, token).status, 418u);
}

// What a cut answer sends: the head for the whole body, then its start.
TEST(VendorServerScripts, ACutAnswerDeclaresTheWholeBodyAndSendsItsStartAndScriptsCanBeDropped) {
    namespace asio = boost::asio;
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    const std::string list = "/api/v1/workspaces";
    server.control(
        "POST", "/_control/script",
        {{"method", "GET"}, {"path", list}, {"status", 200}, {"body", "[1,2,3]"}, {"cutAfter", 3}});
    // A plain socket shows the bytes themselves; call() would report a cut answer only as status
    // 0.
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), server.port()));
    asio::write(socket, asio::buffer("GET " + list + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                                     token + "\r\n\r\n"));
    std::string wire;
    boost::system::error_code ec;
    // With no completion condition the read goes on until an error, so eof is the expected end and
    // wire then holds what was sent. A broken connection would give another error.
    asio::read(socket, asio::dynamic_buffer(wire), ec);
    EXPECT_EQ(ec, asio::error::eof);
    EXPECT_TRUE(wire.starts_with("HTTP/1.1 200")) << wire;
    // The body [1,2,3] is 7 bytes long, while cutAfter 3 lets only its first three through.
    EXPECT_NE(wire.find("Content-Length: 7\r\n"), std::string::npos) << wire;
    EXPECT_TRUE(wire.ends_with("\r\n\r\n[1,")) << wire;

    // None of the five answers is used before the DELETE, so the 200 afterwards shows that the
    // whole remaining count went with the script.
    server.control("POST", "/_control/script",
                   {{"method", "GET"}, {"path", list}, {"status", 503}, {"times", 5}});
    server.control("DELETE", "/_control/script");
    EXPECT_EQ(server.call("GET", list, nullptr, token).status, 200u) << "the server answers for itself again";
}

TEST(VendorServerScripts, AHeldRequestIsAnsweredOnlyOnceReleased) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    server.control("POST", "/_control/script",
                   {{"method", "GET"}, {"path", "/api/v1/workspaces"}, {"hold", true}, {"status", 503}});
    // The call blocks until the release, so it needs its own thread. launch::async forces one; a
    // deferred call would not start until get(), and no request would be held. The lambda refers
    // to server and token, which are declared earlier and so outlive the future.
    auto reply = std::async(std::launch::async,
                            [&] { return server.call("GET", "/api/v1/workspaces", nullptr, token); });
    // Waits until the request has reached the server; without this the checks below could run
    // before it was held, and the release could find nothing.
    ASSERT_TRUE(server.wait_for_held(1));
    EXPECT_EQ(server.call("GET", "/api/v1/me", nullptr, token).status, 200u) << "the others go on";
    EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_EQ(server.control("POST", "/_control/release"), Json({{"released", 1}}));
    EXPECT_EQ(reply.get().status, 503u);
    EXPECT_EQ(server.control("GET", "/_control/held"), Json({{"held", 0}}));
}

// A script with stop acts on its own request and then on the ones after it, whatever their method
// or path, while control calls still get through. The first half combines it with drop, the second
// with hold.
TEST(VendorServerScripts, AStopLeavesEveryLaterRequestUnansweredUntilTheScriptsAreDropped) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    server.control("POST", "/_control/script",
                   {{"method", "GET"}, {"path", "/api/v1/users"}, {"drop", true}, {"stop", true}});
    EXPECT_EQ(server.call("GET", "/api/v1/me", nullptr, token).status, 200u) << "before the stop";
    EXPECT_EQ(server.call("GET", "/api/v1/users", nullptr, token).status, 0u) << "the stop";
    for (const char* path : {"/api/v1/me", "/api/v1/workspaces", "/api/v1/users"})
        EXPECT_EQ(server.call("GET", path, nullptr, token).status, 0u) << path << " after it";
    EXPECT_EQ(server.call("POST", "/api/v1/workspaces", {{"name", "W"}}, token).status, 0u);
    server.control("DELETE", "/_control/script");
    EXPECT_EQ(server.call("GET", "/api/v1/users", nullptr, token).status, 200u) << "mended";

    // Held: every later request waits, whatever its path.
    server.control("POST", "/_control/script",
                   {{"method", "GET"}, {"path", "/api/v1/users"}, {"hold", true}, {"stop", true}});
    auto first =
        std::async(std::launch::async, [&] { return server.call("GET", "/api/v1/users", nullptr, token); });
    // The stop must have taken effect before the second request goes out, or that one could be
    // answered at once and the count of 2 would not be reached.
    ASSERT_TRUE(server.wait_for_held(1));
    auto second =
        std::async(std::launch::async, [&] { return server.call("GET", "/api/v1/me", nullptr, token); });
    ASSERT_TRUE(server.wait_for_held(2));
    // Dropping the scripts does not let held requests go: the release still counts 2. With no
    // script left and no status scripted, both then get the real answer.
    server.control("DELETE", "/_control/script");
    EXPECT_EQ(server.control("POST", "/_control/release"), Json({{"released", 2}}));
    EXPECT_EQ(first.get().status, 200u);
    EXPECT_EQ(second.get().status, 200u);
}

// The handshake is a GET whose token sits in the query, so a script for the bare path matches it.
// With no times given the script serves one request, and the second client is let in with 101.
TEST(VendorServerScripts, TheFeedHandshakeCanBeScriptedLikeAnyCall) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    server.control("POST", "/_control/script", {{"method", "GET"}, {"path", "/api/v1/ws"}, {"status", 404}});
    EXPECT_EQ(FeedClient(server.port(), token).status(), 404u);
    EXPECT_EQ(FeedClient(server.port(), token).status(), 101u);
}

TEST(VendorServerScripts, ScriptsThatCannotApplyAreRefused) {
    VendorProcess server;
    // Each case breaks one rule: the method must be given and not empty, the path must start with
    // a slash, times cannot be 0, 42 is no status and a delay cannot be negative.
    const Json cases[] = {
        {{"path", "/x"}},
        {{"method", ""}, {"path", "/x"}},
        {{"method", "GET"}, {"path", "x"}},
        {{"method", "GET"}, {"path", "/x"}, {"times", 0}},
        {{"method", "GET"}, {"path", "/x"}, {"status", 42}},
        {{"method", "GET"}, {"path", "/x"}, {"delayMs", -1}},
    };
    for (const Json& c : cases) {
        SCOPED_TRACE(c.dump());
        EXPECT_EQ(server.call("POST", "/_control/script", c).status, 400u);
    }
}

// Five requests are made and then read back by position, so adding one in between shifts the
// indexes below. The first is dropped by a script and still logged, while getting the token and
// posting the script leave no entry.
TEST(VendorServerLog, RecordsEveryRequestButControlCallsInOrder) {
    VendorProcess server;
    const std::string token = server.tokens("ada@example.test")["accessToken"];
    server.control("POST", "/_control/script", {{"method", "GET"}, {"path", "/api/v1/me"}, {"drop", true}});
    server.call("GET", "/api/v1/me", nullptr, token);
    server.request("DELETE", "/api/v1/admin/invites/a%2Bb+c%40x.io", "",
                   {{"Authorization", "Bearer " + token}});
    // The two names differ only in case; the log joins their values under the lower-case name. The
    // empty token means that no Authorization header is sent.
    server.call("POST", "/api/v1/auth/refresh", {{"refreshToken", "R0"}}, "",
                {{"X-Twice", "one"}, {"x-twice", "two"}});
    FeedClient feed(server.port(), token);
    server.call("GET", "/downloads/latest.json?x=1");

    const Json log = server.control("GET", "/_control/log");
    ASSERT_EQ(log.size(), 5u) << log.dump();
    EXPECT_EQ(log[0]["path"], "/api/v1/me");
    EXPECT_EQ(log[0]["headers"]["authorization"], "Bearer " + token);
    EXPECT_EQ(log[1]["method"], "DELETE");
    EXPECT_EQ(log[1]["path"], "/api/v1/admin/invites/a%2Bb+c%40x.io");
    EXPECT_EQ(log[2]["body"], R"({"refreshToken":"R0"})");
    EXPECT_EQ(log[2]["headers"]["content-type"], "application/json");
    EXPECT_EQ(log[2]["headers"]["x-twice"], "one, two");
    EXPECT_FALSE(log[2]["headers"].contains("authorization"));
    EXPECT_EQ(log[3]["path"], "/api/v1/ws");
    EXPECT_EQ(log[3]["query"], "token=" + token);
    EXPECT_EQ(log[3]["headers"]["upgrade"], "websocket");
    EXPECT_EQ(log[3]["headers"]["sec-websocket-version"], "13");
    // Compared as a whole, so an extra header or field would fail it. This call has neither body
    // nor token, which leaves host as its only header.
    EXPECT_EQ(log[4], (Json{{"method", "GET"},
                            {"path", "/downloads/latest.json"},
                            {"query", "x=1"},
                            {"headers", {{"host", "127.0.0.1"}}},
                            {"body", ""}}));

    EXPECT_EQ(server.call("DELETE", "/_control/log").status, 204u);
    EXPECT_EQ(server.control("GET", "/_control/log"), Json::array());
}

TEST(VendorServerUpdates, LatestJsonAnswersTheVersionOrTheStatusATestSet) {
    VendorProcess server;
    struct Case {
        Json set;
        unsigned status;
        std::string body;
    };
    // The setting stays until the next PUT, so the case that sets nothing has to come first to see
    // the default. A version after the 404 brings the 200 back, and version texts are passed on as
    // given: zeros and a leading v stay.
    const Case cases[] = {
        {nullptr, 200, R"({"version":"0.2.12"})"},
        {{{"version", "000.003.000"}}, 200, R"({"version":"000.003.000"})"},
        {{{"status", 404}}, 404, ""},
        {{{"version", "v0.3.0"}}, 200, R"({"version":"v0.3.0"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        if (!c.set.is_null()) server.control("PUT", "/_control/latest", c.set);
        const Reply r = server.call("GET", "/downloads/latest.json");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
    // Exactly one of version and status is accepted: neither and both are refused.
    EXPECT_EQ(server.call("PUT", "/_control/latest", Json::object()).status, 400u);
    EXPECT_EQ(server.call("PUT", "/_control/latest", {{"version", "1.0.0"}, {"status", 500}}).status, 400u);
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
