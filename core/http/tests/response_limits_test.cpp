// What a response can make the process hold: a body past the client's limit,
// counted as received and as decoded, fails its exchange instead of being
// held; and a declared length is no reason to make memory resident before
// the bytes come. Memory is the kernel's count of resident pages (VmHWM),
// read in a child process of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/http/executor.h"
#include "tools/test_server/compression.h"
#include "tools/test_server/process_memory.h"
#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

run::PreparedRequest get(std::string url, std::string method = "GET") {
    return {std::move(method), std::move(url), {}, run::NoneBody{}};
}

HttpExecutor executor_with(std::optional<std::uint64_t> limit, std::uint64_t timeout_ms = 10000) {
    ExecutorOptions options;
    options.body_limit_bytes = limit;
    options.timeout_ms = timeout_ms;
    return build_http_clients(options).value();
}

// Bytes that no coding makes smaller.
std::string noise(std::size_t size) {
    std::string out(size, '\0');
    std::uint64_t x = 0x9e3779b97f4a7c15u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        c = static_cast<char>(x);
    }
    return out;
}

TestResponse coded(const char* coding, std::string body, bool chunked = false) {
    TestResponse r;
    r.headers = {{"Content-Encoding", coding}};
    if (chunked) {
        r.headers.emplace_back("Transfer-Encoding", "chunked");
        r.chunk_size = 64 * 1024;
    }
    r.body = std::move(body);
    return r;
}

// Zeros without end: `head` and then `blocks` more blocks, a MiB each.
TestResponse bomb(const char* coding, const test_server::ZerosStream& zeros, std::size_t blocks) {
    TestResponse r = coded(coding, zeros.head);
    r.repeated = zeros.block;
    r.repeats = blocks;
    return r;
}

// The head of a body of `declared` bytes, then ten of them, then nothing:
// the connection stays open.
TestResponse declared_and_held(std::uint64_t declared) {
    TestResponse r;
    r.headers = {{"content-length", std::to_string(declared)}};
    r.body = "0123456789";
    return r;
}

TEST(BodyLimit, ABodyPastItAsReceivedOrAsDecodedFailsItsExchange) {
    TestServer server;
    const std::uint64_t limit = kMiB;
    const auto gzip = test_server::gzip_zeros();
    const auto brotli = test_server::brotli_zeros();
    server.route("/plain", [](const TestRequest& r) {
        TestResponse out;
        out.body = std::string(std::stoul(*r.query("n")), 'x');
        if (r.query("chunked")) {
            out.headers = {{"Transfer-Encoding", "chunked"}};
            out.chunk_size = 64 * 1024;
        }
        return out;
    });
    server.route("/gzip-zeros", [](const TestRequest&) {
        return coded("gzip", test_server::gzip_compress(std::string(kMiB, '\0')));
    });
    // Decodes to exactly the limit, but is larger than it on the wire.
    server.route("/gzip-noise", [](const TestRequest& r) {
        return coded("gzip", test_server::gzip_compress(noise(kMiB)), r.query("chunked").has_value());
    });
    server.route("/gzip-bomb", [&](const TestRequest&) { return bomb("gzip", gzip, 7); });
    server.route("/br-bomb", [&](const TestRequest&) { return bomb("br", brotli, 7); });
    server.route("/declared", [](const TestRequest&) { return declared_and_held(std::uint64_t{4} << 30); });
    const std::string n = std::to_string(limit);
    const std::string n1 = std::to_string(limit + 1);
    const struct {
        std::string path;
        std::string method;
        std::optional<std::uint64_t> decoded;  // none: refused
    } cases[] = {
        {"/plain?n=" + n, "GET", limit},
        {"/plain?n=" + n + "&chunked=1", "GET", limit},
        {"/plain?n=" + n1, "GET", std::nullopt},
        {"/plain?n=" + n1 + "&chunked=1", "GET", std::nullopt},
        {"/gzip-zeros", "GET", limit},
        {"/gzip-noise", "GET", std::nullopt},
        {"/gzip-noise?chunked=1", "GET", std::nullopt},
        {"/gzip-bomb", "GET", std::nullopt},
        {"/br-bomb", "GET", std::nullopt},
        // Refused at its first bytes, long before the time-out.
        {"/declared", "GET", std::nullopt},
        // A head declares no body that comes.
        {"/declared", "HEAD", 0},
    };
    const HttpExecutor ex = executor_with(limit);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        const std::string url = server.url(c.path);
        ExecuteResult r = ex.execute(get(url, c.method), true).get();
        if (c.decoded) {
            ASSERT_TRUE(r.ok()) << r.error().text();
            EXPECT_EQ(r->body.size(), *c.decoded);
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "request failed: error reading response body for url (" + url +
                                        "): response body larger than the limit of 1 MiB");
        EXPECT_EQ(r.error().head_status, std::optional<std::uint16_t>(200));
        EXPECT_FALSE(r.error().out_of_memory);
    }
    // The cut, where it comes first, still cuts without an error.
    ExecutorOptions cut;
    cut.max_body_bytes = 10;
    cut.body_limit_bytes = limit;
    ExecuteResult r = build_http_clients(cut).value().execute(get(server.url("/gzip-bomb")), true).get();
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->body, std::string(10, '\0'));
}

TEST(BodyLimit, TheTextNamesTheLimit) {
    EXPECT_EQ(body_limit_text(std::uint64_t{1} << 30), "response body larger than the limit of 1 GiB");
    EXPECT_EQ(body_limit_text(std::uint64_t{64} << 20), "response body larger than the limit of 64 MiB");
    EXPECT_EQ(body_limit_text(1536 * 1024), "response body larger than the limit of 1572864 bytes");
    EXPECT_EQ(body_limit_text(1), "response body larger than the limit of 1 byte");
}

[[noreturn]] void exit_with(bool ok, const std::string& why) {
    if (!ok) std::cerr << why << std::endl;
    std::_Exit(ok ? 0 : 1);
}

// Each runs in a child process of its own, so that its peak resident set
// counts its own pages only.

[[noreturn]] void hold_a_declared_length() {
    TestServer server;
    server.route("/declared", [](const TestRequest&) { return declared_and_held(std::uint64_t{4} << 30); });
    const HttpExecutor ex = executor_with(std::nullopt, 1000);
    const std::uint64_t before = test_server::peak_resident_bytes();
    ExecuteResult r = ex.execute(get(server.url("/declared")), true).get();
    const std::uint64_t grown = test_server::peak_resident_bytes() - before;
    if (r.ok() || r.error().kind != ExecutorErrorKind::Timeout)
        exit_with(false, r.ok() ? "an answer" : r.error().text());
    exit_with(grown < 256 * kMiB, "resident grew by " + std::to_string(grown / kMiB) + " MiB");
}

TEST(ResponseMemory, ADeclaredLengthAloneMakesNoMemoryResident) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hold_a_declared_length(), ::testing::ExitedWithCode(0), "");
}

[[noreturn]] void receive_bombs_past_the_limit() {
    TestServer server;
    const auto gzip = test_server::gzip_zeros();
    const auto brotli = test_server::brotli_zeros();
    server.route("/gzip", [&](const TestRequest&) { return bomb("gzip", gzip, 4095); });
    server.route("/br", [&](const TestRequest&) { return bomb("br", brotli, 4095); });
    const std::uint64_t limit = 16 * kMiB;
    const HttpExecutor ex = executor_with(limit);
    const std::uint64_t before = test_server::peak_resident_bytes();
    for (const char* path : {"/gzip", "/br"}) {
        ExecuteResult r = ex.execute(get(server.url(path)), true).get();
        if (r.ok())
            exit_with(false, std::string(path) + ": " + std::to_string(r->body.size()) + " bytes held");
        if (r.error().text().find(body_limit_text(limit)) == std::string::npos)
            exit_with(false, std::string(path) + ": " + r.error().text());
    }
    const std::uint64_t grown = test_server::peak_resident_bytes() - before;
    exit_with(grown < 5 * limit, "4 GiB bombs: resident grew by " + std::to_string(grown / kMiB) + " MiB");
}

TEST(ResponseMemory, BombsPastTheLimitHoldNoMoreThanItsRoom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(receive_bombs_past_the_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvane::http
