#include "core/http/async_execute.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "core/async/task.h"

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

// Where the awaiting task goes on after its exchange, with the caller's
// leave to go on where a small one ended: on the I/O thread for a small
// exchange, through its own context (here the test's thread) otherwise.
TEST(AsyncExecute, OnlyASmallExchangeResumesWhereItEnded) {
    test_server::TestServer server;
    server.route("/small", [](const test_server::TestRequest&) {
        test_server::TestResponse r;
        r.body = "small";
        return r;
    });
    server.route("/large", [](const test_server::TestRequest&) {
        test_server::TestResponse r;
        r.body = std::string(kResumeInPlaceBytes + 1, 'x');
        return r;
    });
    struct Case {
        const char* name;
        Resume resume;
        std::string method;
        std::string path;
        std::size_t body_bytes;
        bool in_place;
    };
    const Case cases[] = {
        {"a small exchange", Resume::in_place_when_small, "POST", "/small", kResumeInPlaceBytes, true},
        {"a response body over the limit", Resume::in_place_when_small, "GET", "/large", 0, false},
        {"a request body over the limit", Resume::in_place_when_small, "POST", "/small",
         kResumeInPlaceBytes + 1, false},
        {"a refusal found before any I/O", Resume::in_place_when_small, "", "/small", 0, false},
        {"without the caller's leave", Resume::on_handler_executor, "GET", "/small", 0, false},
    };
    HttpExecutor ex = build_http_clients({}).value();
    for (const Case& c : cases) {
        asio::io_context io;
        std::optional<std::thread::id> resumed_on;
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                run::PreparedBody body;
                if (c.body_bytes > 0) body = run::BytesBody{std::string(c.body_bytes, 'b'), std::nullopt};
                run::PreparedRequest rq{c.method, server.url(c.path), {}, std::move(body)};
                ExecuteResult r =
                    co_await async_execute(ex, std::move(rq), true, c.resume, asio::use_awaitable);
                EXPECT_EQ(r.ok(), !c.method.empty()) << c.name;
                resumed_on = std::this_thread::get_id();
            },
            asio::detached);
        io.run();
        ASSERT_TRUE(resumed_on.has_value()) << c.name;
        EXPECT_EQ(*resumed_on != std::this_thread::get_id(), c.in_place) << c.name;
    }
}

// A task aborted while it runs reaches the exchange it was about to start
// before the abort reaches it; the exchange is refused all the same.
TEST(AsyncExecute, ATaskAbortedBeforeItsExchangeSendsNothing) {
    using namespace std::chrono_literals;
    test_server::TestServer server;
    test_server::install_standard_routes(server);
    HttpExecutor ex = build_http_clients({}).value();
    asio::thread_pool pool(2);
    std::promise<void> running;
    std::promise<void> release;
    std::promise<std::string> outcome;
    async::Task task = async::Task::spawn(
        pool.get_executor(),
        [](const HttpExecutor& e, std::string url, std::promise<void>& r, std::shared_future<void> go,
           std::promise<std::string>& out) -> asio::awaitable<void> {
            r.set_value();
            go.wait();  // a blocking call: the abort comes while the task runs
            run::PreparedRequest rq{"GET", std::move(url), {}, run::NoneBody{}};
            ExecuteResult result = co_await async_execute(e, std::move(rq), true, asio::use_awaitable);
            out.set_value(result.ok() ? "sent" : result.error().text());
        }(ex, server.url("/status/204"), running, release.get_future().share(), outcome));
    ASSERT_EQ(running.get_future().wait_for(60s), std::future_status::ready);
    task.abort();
    release.set_value();
    auto answered = outcome.get_future();
    ASSERT_EQ(answered.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(answered.get().ends_with(kCancelledCauseText));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace quorvane::http
