// quorvane-test-server: the loopback test server as a process, for the
// end-to-end tests and benchmarks that drive the real program. Prints its
// base URL as the first line of its output and runs until its input is
// closed or it is sent SIGTERM. Besides the standard routes:
//
//   /json              a small JSON answer about the request (method, path,
//                      content type, body size), never echoing its headers
//   /big-json?mb=N&seed=S  a JSON array of about N MiB (1 to 64); the same
//                      for the same seed
//   /deep-json?depth=N&kib=K&seed=S  N arrays (1,000,000 by default, at
//                      most 10,000,000), each in the next, around one
//                      string holding the seed, padded so that the whole is
//                      K KiB (2048 by default, at most 65536) where the
//                      nesting leaves room
//   /_requests         the requests received so far (method, target, headers
//                      as [name, value] pairs in order, and body), not
//                      counting calls of this route
//   /html, /png        a small HTML page and a 48 × 32 PNG image, for the
//                      response viewer's previews
//   /blank-png?width=W&height=H  a PNG of W × H black pixels (each 1 to
//                      30000, 16000 by default), a few kilobytes that decode
//                      to gigabytes
//   /items?n=N         a JSON array of N small objects (at most 1,000,000),
//                      for scripts that record a test or a line per item
//   /lines?n=N         N lines of plain text like a log's (at most
//                      1,000,000)
//   /headers?n=N&long=L  an answer with N headers "h: 0" to "h: N-1" (at
//                      most 100,000), for the response viewer's Headers;
//                      with L, first a header "long" whose value is L
//                      characters of words (at most 200,000)
//   and the heavy pages of hostile_pages.h

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/test_server/blank_png.h"
#include "tools/test_server/hostile_pages.h"
#include "tools/test_server/test_server.h"

namespace ts = quorvane::test_server;

namespace {

ts::TestResponse json_answer(std::string body) {
    ts::TestResponse r;
    r.headers = {{"content-type", "application/json"}};
    r.body = std::move(body);
    return r;
}

ts::TestResponse typed_answer(std::string type, std::string body) {
    ts::TestResponse r;
    r.headers = {{"content-type", std::move(type)}};
    r.body = std::move(body);
    return r;
}

// One colour, so it stays a few bytes.
constexpr char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x30\x00\x00\x00\x20"
    "\x08\x02\x00\x00\x00\xdb\xb6\x6c\x4b\x00\x00\x00\x31\x49\x44\x41\x54\x78\xda\xed\xce\x41\x0d\x00"
    "\x00\x08\x04\xa0\x8b\x63\x44\x23\x1a\xcb\x16\xce\x07\x1b\x01\x48\xf5\xbc\x12\x21\x21\x21\x21\x21"
    "\x21\x21\x21\x21\x21\x21\x21\x21\x21\x21\x21\xa1\x4b\x0b\xcd\x19\x70\x79\x21\x63\xe5\x6f\x00\x00"
    "\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

std::string big_json(std::size_t bytes, std::size_t seed) {
    std::string out = "[";
    for (std::size_t i = 0; out.size() < bytes; ++i) {
        if (i > 0) out += ',';
        const std::string n = std::to_string(seed * 10000000 + i);
        out += R"({"id":)" + n + R"(,"name":"item )" + n + R"(","price":)" + std::to_string(i % 1000) +
               R"(.25,"tags":["a","b","c"],"active":)" + (i % 2 == 0 ? "true" : "false") +
               R"(,"owner":{"id":)" + std::to_string(i % 97) + R"(,"email":"user)" + n + R"(@example.test"}})";
    }
    out += "]";
    return out;
}

std::string deep_json(std::size_t depth, std::size_t bytes, std::size_t seed) {
    std::string inner = "\"seed " + std::to_string(seed);
    const std::size_t least = 2 * depth + inner.size() + 1;
    if (bytes > least) inner.append(bytes - least, 'x');
    inner += '"';
    std::string out;
    out.reserve(2 * depth + inner.size());
    out.append(depth, '[');
    out += inner;
    out.append(depth, ']');
    return out;
}

std::size_t query_number(const ts::TestRequest& r, std::string_view name, std::size_t fallback) {
    auto text = r.query(name);
    if (!text || text->empty()) return fallback;
    try {
        return std::stoul(*text);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    ts::TestServer server;
    ts::install_standard_routes(server);
    ts::install_hostile_pages(server);
    server.route("/json", [](const ts::TestRequest& r) {
        nlohmann::json answer = {{"ok", true},
                                 {"method", r.method},
                                 {"path", r.path()},
                                 {"contentType", r.header("content-type").value_or("")},
                                 {"bodyBytes", r.body.size()}};
        return json_answer(answer.dump());
    });
    server.route("/big-json", [](const ts::TestRequest& r) {
        std::size_t mb = query_number(r, "mb", 10);
        if (mb < 1 || mb > 64) mb = 10;
        return json_answer(big_json(mb << 20, query_number(r, "seed", 0) % 1000));
    });
    server.route("/deep-json", [](const ts::TestRequest& r) {
        std::size_t depth = query_number(r, "depth", 1000000);
        if (depth > 10000000) depth = 1000000;
        const std::size_t kib = query_number(r, "kib", 2048);
        return json_answer(deep_json(depth, std::min<std::size_t>(kib, 64 << 10) << 10, query_number(r, "seed", 0)));
    });
    server.route("/html", [](const ts::TestRequest&) {
        return typed_answer("text/html; charset=utf-8",
                            "<!doctype html><title>Shop</title><h1>Shop</h1><p>Three items in the basket.</p>");
    });
    server.route("/png", [](const ts::TestRequest&) { return typed_answer("image/png", std::string(kPng, sizeof kPng - 1)); });
    server.route("/blank-png", [](const ts::TestRequest& r) {
        auto side = [&r](std::string_view name) {
            const std::size_t n = query_number(r, name, 16000);
            return static_cast<std::uint32_t>(n < 1 || n > 30000 ? 16000 : n);
        };
        return typed_answer("image/png", ts::blank_png(side("width"), side("height")));
    });
    server.route("/items", [](const ts::TestRequest& r) {
        const std::size_t n = std::min<std::size_t>(query_number(r, "n", 100), 1000000);
        std::string out = "[";
        for (std::size_t i = 0; i < n; ++i) out += (i > 0 ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
        return json_answer(out + "]");
    });
    server.route("/lines", [](const ts::TestRequest& r) {
        const std::size_t n = std::min<std::size_t>(query_number(r, "n", 1000), 1000000);
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += "2024-05-01T12:00:00Z line " + std::to_string(i + 1) + ": request handled in " +
                   std::to_string(i % 500) + " ms by worker " + std::to_string(i % 16) + "\n";
        return typed_answer("text/plain; charset=utf-8", std::move(out));
    });
    server.route("/headers", [](const ts::TestRequest& r) {
        const std::size_t n = std::min<std::size_t>(query_number(r, "n", 100), 100000);
        ts::TestResponse out = typed_answer("text/plain", "headers");
        out.headers.reserve(n + 2);
        if (const std::size_t long_value = std::min<std::size_t>(query_number(r, "long", 0), 200000)) {
            std::string words;
            for (std::size_t i = 0; words.size() < long_value; ++i) words += "word" + std::to_string(i) + " ";
            words.resize(long_value);
            // A value ends where its last blank would be trimmed.
            if (words.back() == ' ') words.back() = 'x';
            out.headers.emplace_back("long", std::move(words));
        }
        for (std::size_t i = 0; i < n; ++i) out.headers.emplace_back("h", std::to_string(i));
        return out;
    });
    server.route("/_requests", [&server](const ts::TestRequest&) {
        nlohmann::json list = nlohmann::json::array();
        for (const ts::TestRequest& seen : server.requests()) {
            if (seen.path() == "/_requests") continue;
            list.push_back({{"method", seen.method}, {"target", seen.target}, {"headers", seen.headers}, {"body", seen.body}});
        }
        // A body need not be UTF-8 (a file sent as form data).
        return json_answer(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
    std::printf("%s\n", server.url("").c_str());
    std::fflush(stdout);
    // Ends with its input: a test that dies takes its pipe with it.
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
