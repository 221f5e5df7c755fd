// Server-backed commands and the update check against a loopback server that
// misbehaves: it declares answers of gigabytes and holds, or sends answers
// that inflate to gigabytes. Nothing past the JSON answers' limit is held
// (the peak resident set is read in a child of its own).

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "apps/desktop/native/commands/tests/command_fixture.h"
#include "core/server/records/answers.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/process_memory.h"
#include "tools/test_server/test_server.h"

namespace quorvane::commands::testing {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;

using UpdateFeed = CommandTest;

TEST_F(UpdateFeed, AnswersPastTheLimitAreNeverHeld) {
    // In a child: each answer is a feed of its own path.
    auto check = [this] {
        auto failed = [](const std::string& why) {
            std::cerr << why << std::endl;
            std::_Exit(1);
        };
        TestServer feed;
        const test_server::ZerosStream zeros = test_server::gzip_zeros();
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
        const std::pair<const char*, std::string> cases[] = {
            {"/held", read}, {"/bomb", read}, {"/held-error", reach}};
        const std::uint64_t before = test_server::peak_resident_bytes();
        for (const auto& [prefix, message] : cases) {
            host_->update_feed = feed.url(std::string(prefix) + "/downloads/");
            const Answer answer = call("check_for_update");
            const std::string expected = R"({"code":"updateCheckFailed","message":")" + message + R"("})";
            if (answer.ok || answer.json != expected) failed(std::string(prefix) + ": " + answer.json);
        }
        const std::uint64_t grown = test_server::peak_resident_bytes() - before;
        if (grown >= 3 * server::records::kJsonAnswerLimitBytes)
            failed("resident grew by " + std::to_string(grown >> 20) + " MiB");
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::commands::testing
