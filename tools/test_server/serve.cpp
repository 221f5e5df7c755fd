// quorvane-test-server: the loopback test server as a process, for the
// end-to-end tests and benchmarks that drive the real program. Prints its
// base URL as the first line of its output and runs until its input is
// closed or it is sent SIGTERM. Besides the standard routes:
//
//   /json              a small JSON answer about the request (method, path,
//                      content type, body size), never echoing its headers
//   /big-json?mb=N&seed=S  a JSON array of about N MiB (1 to 64); the same
//                      for the same seed
//   /_requests         the requests received so far (method and target),
//                      not counting calls of this route

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/test_server/test_server.h"

namespace ts = quorvane::test_server;

namespace {

ts::TestResponse json_answer(std::string body) {
    ts::TestResponse r;
    r.headers = {{"content-type", "application/json"}};
    r.body = std::move(body);
    return r;
}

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

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    ts::TestServer server;
    ts::install_standard_routes(server);
    server.route("/json", [](const ts::TestRequest& r) {
        nlohmann::json answer = {{"ok", true},
                                 {"method", r.method},
                                 {"path", r.path()},
                                 {"contentType", r.header("content-type").value_or("")},
                                 {"bodyBytes", r.body.size()}};
        return json_answer(answer.dump());
    });
    server.route("/big-json", [](const ts::TestRequest& r) {
        std::size_t mb = 10;
        if (auto text = r.query("mb"); text && !text->empty()) mb = std::stoul(*text);
        if (mb < 1 || mb > 64) mb = 10;
        std::size_t seed = 0;
        if (auto text = r.query("seed"); text && !text->empty()) seed = std::stoul(*text) % 1000;
        return json_answer(big_json(mb << 20, seed));
    });
    server.route("/_requests", [&server](const ts::TestRequest&) {
        nlohmann::json list = nlohmann::json::array();
        for (const ts::TestRequest& seen : server.requests()) {
            if (seen.path() == "/_requests") continue;
            list.push_back({{"method", seen.method}, {"target", seen.target}});
        }
        return json_answer(list.dump());
    });
    std::printf("%s\n", server.url("").c_str());
    std::fflush(stdout);
    // Ends with its input: a test that dies takes its pipe with it.
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
