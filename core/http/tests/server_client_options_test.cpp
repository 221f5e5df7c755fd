// A client built with the settings of the vendor server's own client: no
// User-Agent, no cookie store, and redirects that never carry a request on
// to another origin; and what a broken answer tells about itself.

#include <gtest/gtest.h>

#include "core/http/executor.h"
#include "tools/test_server/reserved_port.h"
#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using test_server::TestRequest;
using test_server::TestResponse;
using test_server::TestServer;
using Strings = std::vector<std::string>;

ExecutorOptions server_client_options() {
    ExecutorOptions options;
    options.send_user_agent = false;
    options.keep_cookies = false;
    options.connect_timeout_ms = 5000;
    options.pool_idle_timeout_ms = 4000;
    options.repeat_requests_across_origins = false;
    return options;
}

ExecuteResult send(const HttpExecutor& ex, run::PreparedRequest r) {
    return ex.execute(std::move(r), true).get();
}

std::string redirect_to(const TestServer& from, const std::string& target, int status) {
    return from.url("/redirect-to?status=" + std::to_string(status) + "&url=" + test_server::percent_decode(target));
}

class ServerClientOptions : public ::testing::Test {
  protected:
    ServerClientOptions() {
        test_server::install_standard_routes(server);
        test_server::install_standard_routes(other);
    }
    TestServer server;
    TestServer other;  // another port: another origin
    HttpExecutor ex = build_http_clients(server_client_options()).value();
};

TEST_F(ServerClientOptions, NoUserAgentAndNoCookieStore) {
    ASSERT_TRUE(send(ex, {"GET", server.url("/set-cookie?c=sid%3Dabc"), {}, run::NoneBody{}}).ok());
    ASSERT_TRUE(send(ex, {"GET", server.url("/cookies"), {}, run::NoneBody{}}).ok());
    const TestRequest seen = server.requests().back();
    EXPECT_FALSE(seen.header("user-agent"));
    EXPECT_FALSE(seen.header("cookie"));
    EXPECT_FALSE(seen.header("expect"));
    EXPECT_EQ(seen.header_values("accept"), Strings{"*/*"});
}

TEST_F(ServerClientOptions, RedirectsNeverCarryTheTokenOrTheBodyToAnotherOrigin) {
    const struct {
        int status;
        const char* method;
        bool cross_origin;
        bool followed;
        const char* then_method;
        bool body_kept;
        bool token_kept;
    } cases[] = {
        {307, "POST", false, true, "POST", true, true},
        {308, "PUT", false, true, "PUT", true, true},
        {302, "GET", false, true, "GET", false, true},
        {307, "POST", true, false, "", false, false},
        {308, "PUT", true, false, "", false, false},
        {307, "GET", true, false, "", false, false},  // another port is no upgrade
        {302, "POST", true, true, "GET", false, false},
        {303, "DELETE", true, true, "GET", false, false},
        {301, "GET", true, true, "GET", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.method + (c.cross_origin ? " across" : " same"));
        TestServer& target = c.cross_origin ? other : server;
        const std::size_t before = target.requests().size();
        run::PreparedBody body = run::NoneBody{};
        if (std::string_view(c.method) != "GET") body = run::BytesBody{R"({"refreshToken":"R1"})", "application/json"};
        auto r = send(ex, {c.method, redirect_to(server, target.url("/echo"), c.status),
                           {{"Authorization", "Bearer A1"}}, std::move(body)});
        if (!c.followed) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text().rfind("request failed: error following redirect", 0), 0u) << r.error().text();
            EXPECT_EQ(target.requests().size(), before) << "nothing reached the other origin";
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        const TestRequest seen = target.requests().back();
        EXPECT_EQ(seen.path(), "/echo");
        EXPECT_EQ(seen.method, c.then_method);
        EXPECT_EQ(seen.body, c.body_kept ? R"({"refreshToken":"R1"})" : "");
        EXPECT_EQ(seen.header("authorization").has_value(), c.token_kept);
    }
}

TEST_F(ServerClientOptions, ABodyBrokenAfterItsHeadCarriesTheStatus) {
    for (int status : {200, 401, 409, 500}) {
        server.route("/broken/" + std::to_string(status), [status](const TestRequest&) {
            TestResponse r;
            r.status = status;
            r.body = std::string(100, 'x');
            r.truncate_after = 10;
            return r;
        });
    }
    for (int status : {200, 401, 409, 500}) {
        SCOPED_TRACE(status);
        auto r = send(ex, {"GET", server.url("/broken/" + std::to_string(status)), {}, run::NoneBody{}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().head_status, std::optional<std::uint16_t>(static_cast<std::uint16_t>(status)));
        EXPECT_FALSE(r.error().out_of_memory);
    }
    // No head, no status: a refused connection, and a redirect whose own body
    // broke (its head is not the answer).
    const test_server::ReservedPort closed;
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
    server.route("/broken-redirect", [](const TestRequest&) {
        TestResponse r;
        r.status = 302;
        r.headers = {{"location", "/echo"}};
        r.body = std::string(100, 'x');
        r.truncate_after = 10;
        return r;
    });
    for (const std::string& url : {refused, server.url("/broken-redirect"), server.url("/hang")}) {
        SCOPED_TRACE(url);
        ExecutorOptions quick = server_client_options();
        quick.timeout_ms = 300;
        auto r = send(build_http_clients(quick).value(), {"GET", url, {}, run::NoneBody{}});
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.error().head_status);
    }
}

}  // namespace
}  // namespace quorvane::http
