// What a user's request can make the host hold, measured as the host's peak
// resident set: a declared length makes nothing resident before its bytes
// come, and a body past the response body limit ends the run with an error
// instead of being held, however far it inflates.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/variables/substitute.h"
#include "host_process.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/test_server.h"

namespace quorvane::core_host {
namespace {

using nlohmann::json;
using testing::HostProcess;

using testing::kP;
using testing::kA;
constexpr const char* kPlain = "0190a000-0000-7000-8000-0000000000c2";
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

class ResponseMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("quorvane-core-host-" + std::to_string(rd()));
        host_ = std::make_unique<HostProcess>(dir_.string());
    }
    void TearDown() override {
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    json send_args(const std::string& path) {
        host_->ok(
            "save_project",
            {{"project",
              {{"id", kP},
               {"name", "p"},
               {"items",
                json::array(
                    {{{"type", "request"}, {"id", kA}, {"name", "A"}, {"url", server_.url(path)}}})}}}});
        return {{"projectId", kP}, {"requestId", kA}};
    }

    std::filesystem::path dir_;
    std::unique_ptr<HostProcess> host_;
    test_server::TestServer server_;
};

TEST_F(ResponseMemory, ADeclaredLengthMakesNothingResidentBeforeItsBytesCome) {
    // As long as the limit allows, so that its room is made; ten bytes come.
    server_.route("/held", [](const test_server::TestRequest&) {
        test_server::TestResponse r;
        r.headers = {{"content-length", std::to_string(kGiB)}};
        r.body = "0123456789";
        return r;
    });
    const json args = send_args("/held");
    const std::uint64_t before = host_->peak_resident_bytes();
    host_->call(900, "send_request", args);
    ASSERT_TRUE(server_.wait_for_requests(1, std::chrono::seconds(60)));
    // Time enough for faulting ahead to have made the whole room resident.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::uint64_t grown = host_->peak_resident_bytes() - before;
    EXPECT_LT(grown, 256 * kMiB) << grown / kMiB << " MiB";
    host_->kill_now();
}

TEST_F(ResponseMemory, ABodyPastTheLimitEndsTheRunWithAnError) {
    const test_server::ZerosStream zeros = test_server::gzip_zeros();
    server_.route("/declared", [](const test_server::TestRequest&) {
        test_server::TestResponse r;
        r.headers = {{"content-length", std::to_string(4 * kGiB)}};
        r.body = "0123456789";
        return r;
    });
    // Bombs sent with their length, which a coded body grows past: 4 MiB
    // that inflate to 4 GiB, and the same coded as tightly as gzip codes a
    // file of zeros, of 4 MiB (4089 MiB) and of 1 MiB (just past the limit,
    // 1025 MiB). Grown by doubling from such a length, a body comes within
    // a few MiB of the limit before the last step to it.
    const test_server::ZerosStream tight = test_server::gzip_zeros(8 * kMiB);
    const auto bomb = [](const test_server::ZerosStream& stream, std::size_t blocks) {
        return [&stream, blocks](const test_server::TestRequest&) {
            test_server::TestResponse r;
            r.headers = {{"Content-Encoding", "gzip"}};
            r.body = stream.head;
            r.repeated = stream.block;
            r.repeats = blocks;
            return r;
        };
    };
    server_.route("/gzip", bomb(zeros, 4095));
    server_.route("/gzip-tight", bomb(tight, 511));
    server_.route("/gzip-just-past", bomb(tight, 128));
    const std::uint64_t idle = host_->peak_resident_bytes();
    for (const char* path : {"/declared", "/gzip", "/gzip-tight", "/gzip-just-past"}) {
        SCOPED_TRACE(path);
        const json run = host_->ok("send_request", send_args(path));
        EXPECT_EQ(run["error"], "request failed: error reading response body for url (" + server_.url(path) +
                                    "): response body larger than the limit of 1 GiB");
        EXPECT_TRUE(run["response"].is_null());
    }
    // The limit's gibibyte, never the 4 GiB, nor a second copy of what had
    // come while growing towards the limit.
    const std::uint64_t peak = host_->peak_resident_bytes();
    EXPECT_LT(peak, 1792 * kMiB) << peak / kMiB << " MiB";
    EXPECT_LE(peak - idle, 1536 * kMiB) << (peak - idle) / kMiB << " MiB above the idle host";
    EXPECT_EQ(host_->ok("app_info")["platform"], "linux");
    EXPECT_EQ(host_->finish(), 0);
}

// Five variables each holding twenty placeholders of the next, the last 100
// bytes: a body of 320 MB from a project of a kilobyte, sent as such before
// substitution had a limit. Sending it, writing its snippet and running the
// project each fail at the limit, within a small multiple of it. Each in a
// host of its own: the allocator keeps what one command freed in the arena
// of its thread, where the next command, on another thread, does not reuse
// it.
class SubstitutionMemory : public ResponseMemory {
  protected:
    // Starts the host afresh on the same data, has it load the project once
    // (the snippet of a plain request: the store, the documents and the
    // variables at work), then runs `command` in it; the growth of its peak
    // resident set over that.
    template <class Command>
    std::uint64_t grown_by(const Command& command) {
        EXPECT_EQ(host_->finish(), 0);
        host_ = std::make_unique<HostProcess>(dir_.string());
        host_->ok("request_snippet", {{"projectId", kP}, {"requestId", kPlain}, {"language", "curl"}});
        const std::uint64_t before = host_->peak_resident_bytes();
        command();
        return host_->peak_resident_bytes() - before;
    }
};

TEST_F(SubstitutionMemory, VariablesThatMultiplyStayWithinASmallMultipleOfTheLimit) {
    json variables = json::array();
    for (int i = 0; i < 5; ++i) {
        std::string value;
        for (int c = 0; c < 20; ++c)
            value += "{{a" + std::to_string(i + 1) + "}}";
        variables.push_back({{"key", "a" + std::to_string(i)}, {"value", value}, {"enabled", true}});
    }
    variables.push_back({{"key", "a5"}, {"value", std::string(100, 'x')}, {"enabled", true}});
    const json laughs{{"type", "request"},
                      {"id", kA},
                      {"name", "A"},
                      {"method", "POST"},
                      {"url", server_.url("/laughs")},
                      {"body", {{"mode", "raw"}, {"content", "{{a0}}"}, {"language", "text"}}}};
    const json plain{{"type", "request"}, {"id", kPlain}, {"name", "B"}, {"url", server_.url("/plain")}};
    host_->ok(
        "save_project",
        {{"project",
          {{"id", kP}, {"name", "p"}, {"variables", variables}, {"items", json::array({laughs, plain})}}}});
    const std::string text =
        "variables insert more than the limit of 16 MiB into the request (stopped at the body)";
    const std::uint64_t bound = 4 * variables::kSubstitutionLimit;

    std::uint64_t grown = grown_by([&] {
        EXPECT_EQ(host_->ok("send_request", {{"projectId", kP}, {"requestId", kA}})["error"], text);
    });
    EXPECT_LT(grown, bound) << "send_request: " << grown / kMiB << " MiB";
    grown = grown_by([&] {
        EXPECT_EQ(host_->err("request_snippet", {{"projectId", kP}, {"requestId", kA}, {"language", "curl"}}),
                  (json{{"code", "invalid"}, {"message", text}}));
    });
    EXPECT_LT(grown, bound) << "request_snippet: " << grown / kMiB << " MiB";
    grown = grown_by([&] {
        host_->call(1, "run_project", {{"runId", "r"}, {"projectId", kP}, {"options", json::object()}});
        ASSERT_TRUE(host_->answer(1).contains("ok"));
        std::size_t finished = 0;
        for (const json& line : host_->events) {
            const json& event = line["payload"]["event"];
            if (event["type"] != "requestFinished") continue;
            if (finished++ == 0) {
                EXPECT_EQ(event["data"]["run"]["error"], text);
            }
        }
        EXPECT_EQ(finished, 2u);
    });
    EXPECT_LT(grown, bound) << "run_project: " << grown / kMiB << " MiB";
    // Only the plain request of the run reached the server.
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(host_->finish(), 0);
}

// One value goes into the request whole however large it is, stored or set
// by a script: the limit is for values that multiply.
TEST_F(SubstitutionMemory, ALargeBodyFromOneVariableIsSent) {
    constexpr std::size_t kSize = 20000000;
    server_.route("*", [](const test_server::TestRequest&) { return test_server::TestResponse{}; });
    const json body{{"mode", "raw"}, {"content", "{{payload}}"}, {"language", "text"}};
    const auto post = [&](const char* id, const std::string& script) {
        return json{{"type", "request"},
                    {"id", id},
                    {"name", "large"},
                    {"method", "POST"},
                    {"body", body},
                    {"url", server_.url("/large")},
                    {"scripts", {{"preRequest", script}}}};
    };
    const json variables =
        json::array({{{"key", "payload"}, {"value", std::string(kSize, 'p')}, {"enabled", true}}});
    const json items = json::array({post(kA, ""), post(kPlain, "qor.variables.set('payload', 's'.repeat(" +
                                                                   std::to_string(kSize) + "));")});
    host_->ok("save_project",
              {{"project", {{"id", kP}, {"name", "p"}, {"variables", variables}, {"items", items}}}});
    for (const char* id : {kA, kPlain}) {
        SCOPED_TRACE(id);
        const json run = host_->ok("send_request", {{"projectId", kP}, {"requestId", id}});
        ASSERT_TRUE(run["error"].is_null()) << run["error"].dump();
        EXPECT_EQ(run["response"]["status"], 200);
    }
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, std::string(kSize, 'p'));
    EXPECT_EQ(requests[1].body, std::string(kSize, 's'));
    EXPECT_EQ(host_->finish(), 0);
}

}  // namespace
}  // namespace quorvane::core_host
