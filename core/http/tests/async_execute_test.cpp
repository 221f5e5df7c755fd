#include "core/http/async_execute.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>

#include "tools/test_server/test_server.h"

namespace quorvane::http {
namespace {

namespace asio = boost::asio;

TEST(AsyncExecute, CompletesOnTheAwaitingContext) {
    test_server::TestServer server;
    test_server::install_standard_routes(server);
    HttpExecutor ex = build_http_clients({}).value();
    asio::io_context io;
    std::thread::id resumed_on;
    std::vector<std::uint16_t> statuses;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            const std::vector<std::string> paths = {"/status/204", "/echo"};
            for (const std::string& path : paths) {
                run::PreparedRequest rq{"GET", server.url(path), {}, run::NoneBody{}};
                ExecuteResult r = co_await async_execute(ex, std::move(rq), true, asio::use_awaitable);
                statuses.push_back(r.ok() ? r->status : 0);
            }
            // A refusal found before any I/O still resumes through the context.
            run::PreparedRequest bad_rq{"", server.url("/"), {}, run::NoneBody{}};
            ExecuteResult bad = co_await async_execute(ex, std::move(bad_rq), true, asio::use_awaitable);
            statuses.push_back(bad.ok() ? 1 : 0);
            resumed_on = std::this_thread::get_id();
        },
        asio::detached);
    // run() returns only once every exchange has completed: the pending work
    // keeps it from running out early.
    io.run();
    EXPECT_EQ(statuses, (std::vector<std::uint16_t>{204, 200, 0}));
    EXPECT_EQ(resumed_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace quorvane::http
