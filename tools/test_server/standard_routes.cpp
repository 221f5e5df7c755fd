/*
 * Registers canned answers that exercise an HTTP client: echo, statuses, redirects, compressed
 * bodies, slow or broken transfers, and cookies. Handlers build a TestResponse from the request
 * alone and keep no state between calls, so a redirect chain carries its remaining count in its
 * own address.
 */
#include <string>

#include "tools/test_server/compression.h"
#include "tools/test_server/test_server.h"

namespace quorvane::test_server {
namespace {

constexpr std::string_view kCompressedText = "compressed body text";

// A missing or empty status parameter gives the fallback.
int status_param(const TestRequest& r, int fallback) {
    auto s = r.query("status");
    return s && !s->empty() ? std::stoi(*s) : fallback;
}

TestResponse text(int status, std::string body) {
    TestResponse r;
    r.status = status;
    r.headers = {{"content-type", "text/plain"}};
    r.body = std::move(body);
    return r;
}

}  // namespace

void install_standard_routes(TestServer& server) {
    server.route("/echo", [](const TestRequest& r) { return text(200, r.raw); });
    server.route("*", [](const TestRequest& r) -> TestResponse {
        const std::string path = r.path();
        // Yields the number after the prefix, or nothing when the path starts otherwise, so the
        // checks below fall through to the 404. "/bytes/12" gives 12.
        auto number_after = [&](std::string_view prefix) -> std::optional<long> {
            if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
            return std::stol(path.substr(prefix.size()));
        };
        if (auto code = number_after("/status/")) return text(static_cast<int>(*code), "");
        if (auto n = number_after("/bytes/"))
            return text(200, std::string(static_cast<std::size_t>(*n), 'x'));
        // Counts down one hop per request and passes the status along: /redirect/2?status=307
        // leads to /redirect/1?status=307, then to /redirect/0?status=307, which answers 200
        // "done".
        if (auto n = number_after("/redirect/")) {
            if (*n <= 0) return text(200, "done");
            TestResponse out = text(status_param(r, 302), "");
            std::string next = "/redirect/" + std::to_string(*n - 1);
            if (auto s = r.query("status")) next += "?status=" + *s;
            out.headers.emplace_back("location", next);
            return out;
        }
        return text(404, "no route");
    });
    server.route("/redirect-to", [](const TestRequest& r) {
        TestResponse out = text(status_param(r, 302), "");
        out.headers.emplace_back("location", r.query("url").value_or("/"));
        return out;
    });
    // Builds a handler that owns copies of its coding and body, since it is called after this
    // function has returned. Compression thus happens once, at installation.
    auto coded = [](std::string coding, std::string body) {
        return [coding, body](const TestRequest&) {
            TestResponse out = text(200, body);
            out.headers.emplace_back("content-encoding", coding);
            return out;
        };
    };
    server.route("/gzip", coded("gzip", gzip_compress(kCompressedText)));
    server.route("/deflate", coded("deflate", deflate_compress(kCompressedText)));
    server.route("/br", coded("br", brotli_compress(kCompressedText)));
    // The header promises gzip over plain text, so a client that decodes must meet an error.
    server.route("/bad-gzip", coded("gzip", "this is not gzip at all"));
    // Ten bytes in chunks of one, with a delay of 100 ms unless ms says otherwise.
    server.route("/slow-body", [](const TestRequest& r) {
        TestResponse out = text(200, "0123456789");
        out.chunk_size = 1;
        out.chunk_delay = std::chrono::milliseconds(std::stol(r.query("ms").value_or("100")));
        return out;
    });
    server.route("/truncated", [](const TestRequest&) {
        TestResponse out = text(200, std::string(100, 'y'));
        out.truncate_after = 10;
        return out;
    });
    server.route("/hang", [](const TestRequest&) {
        TestResponse out;
        out.never_answer = true;
        return out;
    });
    // Adds one set-cookie header for each c parameter, in order. The query is split by hand to
    // keep the repeats, and decoded only after splitting, so an encoded %26 stays inside its
    // cookie: ?c=a%3D1&c=b%3D2 sets a=1 and b=2.
    server.route("/set-cookie", [](const TestRequest& r) {
        TestResponse out = text(200, "ok");
        const auto q = r.target.find('?');
        std::string_view rest =
            q == std::string::npos ? std::string_view{} : std::string_view(r.target).substr(q + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            std::string_view pair = rest.substr(0, amp);
            if (pair.substr(0, 2) == "c=")
                out.headers.emplace_back("set-cookie", percent_decode(pair.substr(2)));
            if (amp == std::string_view::npos) break;
            rest.remove_prefix(amp + 1);
        }
        return out;
    });
    // Gives each cookie header its own line, which shows whether the client sent one or several.
    server.route("/cookies", [](const TestRequest& r) {
        std::string body;
        for (const auto& v : r.header_values("cookie"))
            body += v + "\n";
        return text(200, body);
    });
}

}  // namespace quorvane::test_server
