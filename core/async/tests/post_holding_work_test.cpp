// Completing a task from a foreign thread when the task's owner destroys its
// pool the moment the task has ended: the posting thread must be done with
// the pool's context by then. Each round posts from a fresh thread to a
// fresh pool and destroys the pool as soon as the handler has run; the
// sanitizers see any touch of the freed context.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/async/post_holding_work.h"

namespace quorvane::async {
namespace {

TEST(PostHoldingWork, APoolDestroyedOnceTheHandlerRanIsNoLongerTouched) {
    for (int round = 0; round < 2000; ++round) {
        auto pool = std::make_unique<boost::asio::thread_pool>(1);
        std::promise<void> ran;
        auto work = boost::asio::make_work_guard(pool->get_executor());
        std::thread poster([&ran, work = std::move(work)]() mutable {
            post_holding_work(std::move(work), [&ran] { ran.set_value(); });
        });
        ran.get_future().wait();
        pool.reset();
        poster.join();
    }
}

}  // namespace
}  // namespace quorvane::async
