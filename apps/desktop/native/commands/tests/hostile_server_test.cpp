// Server-backed commands and the update check against a loopback server that
// misbehaves: it closes a connection after reading a call without answering
// it, declares answers of gigabytes and holds, or sends answers that inflate
// to gigabytes. Calls that change something are sent once; nothing past the
// JSON answers' limit is held (the peak resident set is read in a child of
// its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "apps/desktop/native/commands/tests/command_fixture.h"
#include "core/server/client/memory_token_store.h"
#include "core/server/records/answers.h"
#include "core/server/session/session.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/process_memory.h"
#include "tools/test_server/test_server.h"

namespace quorvane::commands::testing {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;
using Error = std::pair<std::string, std::string>;

using testing::kSuite;
// Serves both as the whole answer of GET /me and as the user member of the renewal answer, so the
// two agree on who is signed in.
const char* const kUser =
    R"({"id":"0190a000-0000-7000-8000-000000000001","email":"ada@example.test","name":"Ada",)"
    R"("avatarUrl":"","isAdmin":true})";

TestResponse json_answer(std::string body) {
    TestResponse r;
    r.headers = {{"content-type", "application/json"}};
    r.body = std::move(body);
    return r;
}

// Signed in to a server that renews tokens and answers GET /me, and closes
// every other call's connection unanswered.
class UnansweredCalls : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        // The session starts with a stored refresh token and no access token, so it has to renew
        // once before its other calls. This route makes that work.
        server.route("/api/v1/auth/refresh", [](const TestRequest&) {
            return json_answer(R"({"accessToken":"A2","refreshToken":"R2","user":)" + std::string(kUser) +
                               "}");
        });
        server.route("/api/v1/me", [](const TestRequest&) { return json_answer(kUser); });
        // Takes the calls that the two routes above don't answer. The server reads such a call and
        // then closes the connection without a response.
        server.route("*", [](const TestRequest&) {
            TestResponse closed;
            closed.close_unanswered = true;
            return closed;
        });
        // The token is stored under the same address that the session's settings name below.
        stores->put(server.url(""), "R1");
        host_->session = std::make_shared<server::session::ServerSession>(
            dir_ / "server.json", stores, server::session::ServerSettings{server.url(""), std::nullopt});
    }
    // Counts recorded calls with exactly this method and path. The list is copied first, so both
    // iterators belong to one container.
    std::size_t sent(const std::string& method, const std::string& path) const {
        const auto all = server.requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const TestRequest& r) {
            return r.method == method && r.path() == path;
        }));
    }

    // Each test gets a new fixture object and with it a new server, so the recorded calls start
    // from none.
    TestServer server;
    std::shared_ptr<server::client::MemoryTokenStores> stores =
        std::make_shared<server::client::MemoryTokenStores>();
};

TEST_F(UnansweredCalls, ACommandWhoseCallIsClosedUnansweredSentItOnceAndIsOffline) {
    // A complete suite input lets update_suite pass argument parsing and reach the server.
    const std::string input =
        R"({"name":"Nightly","iterations":1,"data":[],"delayMs":0,"enabled":true,"recipients":[],"notify":"never"})";
    // Each command is paired with the one call it must send. The @ of an address is escaped as %40
    // when it becomes part of a path.
    const struct {
        const char* cmd;
        std::string args;
        const char* method;
        std::string path;
    } cases[] = {
        {"run_suite", R"({"suiteId":")" + kSuite + R"("})", "POST", "/api/v1/suites/" + kSuite + "/runs"},
        {"update_suite", R"({"suiteId":")" + kSuite + R"(","version":3,"input":)" + input + "}", "PUT",
         "/api/v1/suites/" + kSuite},
        {"create_invite", R"({"email":"bo@x.io"})", "POST", "/api/v1/admin/invites"},
        {"delete_invite", R"({"email":"bo@x.io"})", "DELETE", "/api/v1/admin/invites/bo%40x.io"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        // HTTP clients may resend a call when a reused connection closes on them. The open
        // connection creates that situation, so the count below can reveal a second sending.
        ok("auth_status");  // leaves a connection to the server open
        const std::size_t before = sent(c.method, c.path);
        EXPECT_EQ(error(c.cmd, c.args), (Error{"offline", "server unreachable: error sending request"}));
        EXPECT_EQ(sent(c.method, c.path), before + 1);
    }
    // The four failed calls share one renewal: a closed connection isn't taken for an expired
    // token.
    EXPECT_EQ(sent("POST", "/api/v1/auth/refresh"), 1u);
}

using UpdateFeed = CommandTest;

TEST_F(UpdateFeed, AnswersPastTheLimitAreNeverHeld) {
    // In a child: each answer is a feed of its own path.
    auto check = [this] {
        // A failed expectation in the child wouldn't fail the parent's test, so the child reports
        // through its exit code and stderr. _Exit ends it at once, without running destructors.
        auto failed = [](const std::string& why) {
            std::cerr << why << std::endl;
            std::_Exit(1);
        };
        TestServer feed;
        const test_server::ZerosStream zeros = test_server::gzip_zeros();
        // Declares 4 GiB but sends only the start of an object. The 64-bit operand matters, since
        // shifting a plain int 4 by 30 would overflow.
        auto held = [](int status) {
            TestResponse r;
            r.status = status;
            r.headers = {{"content-length", std::to_string(std::uint64_t{4} << 30)}};
            r.body = R"({"version")";
            return r;
        };
        feed.route("/held/downloads/latest.json", [&](const TestRequest&) { return held(200); });
        feed.route("/held-error/downloads/latest.json", [&](const TestRequest&) { return held(503); });
        // 4 MiB that inflate to 4 GiB.
        feed.route("/bomb/downloads/latest.json", [&](const TestRequest&) {
            TestResponse r;
            r.headers = {{"Content-Encoding", "gzip"}};
            r.body = zeros.head;
            r.repeated = zeros.block;
            r.repeats = 4095;
            return r;
        });
        const std::string read = "The update information on 127.0.0.1 couldn't be read.";
        const std::string reach = "Couldn't reach 127.0.0.1 to check for updates.";
        // A 200 answer that can't be taken in is reported as unreadable, whether it is held or
        // inflates too far. The 503 is reported as unreachable, even though its body is just as
        // long.
        const std::pair<const char*, std::string> cases[] = {
            {"/held", read}, {"/bomb", read}, {"/held-error", reach}};
        // The peak only rises, so the difference can't go below zero. It is read after the
        // compressed blocks are built, so their memory isn't charged to the checks.
        const std::uint64_t before = test_server::peak_resident_bytes();
        for (const auto& [prefix, message] : cases) {
            host_->update_feed = feed.url(std::string(prefix) + "/downloads/");
            const Answer answer = call("check_for_update");
            const std::string expected = R"({"code":"updateCheckFailed","message":")" + message + R"("})";
            if (answer.ok || answer.json != expected) failed(std::string(prefix) + ": " + answer.json);
        }
        const std::uint64_t grown = test_server::peak_resident_bytes() - before;
        // Three times the answer limit leaves room for buffers and copies around one answer. The
        // shift by 20 turns bytes into MiB for the message.
        if (grown >= 3 * server::records::kJsonAnswerLimitBytes)
            failed("resident grew by " + std::to_string(grown >> 20) + " MiB");
        std::_Exit(0);
    };
    // In this style the child runs the test binary anew instead of continuing from a fork, so it
    // doesn't inherit the memory peak of earlier tests. The fixture is set up again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any stderr text; only the exit code decides.
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::commands::testing
