// A task that a completion left on a foreign thread comes back onto its own
// executor before it goes on, and the foreign thread is done with the
// pool's context by then: each round's pool is destroyed as soon as the
// task has ended, and the sanitizers see any touch of the freed context.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/async/back_on_executor.h"

namespace quorvane::async {
namespace {

namespace asio = boost::asio;

// Completes on a thread started for it, at once there, as a completion
// that goes on where it ended does. The initiation captures nothing: the
// task may go on, and this frame go, before it has returned.
asio::awaitable<void> complete_on_a_fresh_thread(std::thread& completer) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [](auto handler, std::thread* out) {
            *out = std::thread([h = std::move(handler)]() mutable { std::move(h)(); });
        },
        asio::use_awaitable, &completer);
}

TEST(BackOnExecutor, ATaskLeftOnAForeignThreadGoesOnOnItsPool) {
    for (int round = 0; round < 500; ++round) {
        auto pool = std::make_unique<asio::thread_pool>(1);
        const auto executor = pool->get_executor();
        std::thread completer;
        std::promise<void> ended;
        bool left = false;
        bool back = false;
        asio::co_spawn(
            *pool,
            [&]() -> asio::awaitable<void> {
                co_await complete_on_a_fresh_thread(completer);
                left = !executor.running_in_this_thread();
                co_await back_on_executor();
                back = executor.running_in_this_thread();
            },
            [&](std::exception_ptr) { ended.set_value(); });
        ended.get_future().wait();
        pool.reset();
        completer.join();
        ASSERT_TRUE(left) << round;
        ASSERT_TRUE(back) << round;
    }
}

TEST(BackOnExecutor, ATaskOnItsOwnExecutorGoesOnAtOnce) {
    asio::thread_pool pool(1);
    const auto executor = pool.get_executor();
    std::promise<bool> inline_run;
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
            bool ran = false;
            dispatch_holding_work(asio::make_work_guard(executor), [&ran] { ran = true; });
            co_await back_on_executor();
            inline_run.set_value(ran && executor.running_in_this_thread());
        },
        [](std::exception_ptr) {});
    EXPECT_TRUE(inline_run.get_future().get());
    pool.join();
}

}  // namespace
}  // namespace quorvane::async
