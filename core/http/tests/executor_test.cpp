#include "core/http/executor.h"

#include <gtest/gtest.h>

#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

using testing::TestServer;

run::PreparedRequest get(std::string url) { return {"GET", std::move(url), {}, run::NoneBody{}}; }

TEST(ExecutorSmoke, Get) {
    TestServer server;
    testing::install_standard_routes(server);
    auto ex = build_http_clients({});
    ASSERT_TRUE(ex.ok());
    auto r = ex->execute(get(server.url("/echo")), true).get();
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->status, 200);
    std::cout << r->body << "\n";
    for (auto& h : r->headers) std::cout << h.first << " = " << h.second << "\n";
}

}  // namespace
}  // namespace quorvane::http
