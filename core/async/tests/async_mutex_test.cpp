// The first-come lock of the shared runtime's tasks: one holder at a time,
// waiters served in arrival order, held across waits, and a cancelled
// waiter leaving the line without taking the lock.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include "core/async/async_mutex.h"
#include "core/async/testing/eventually.h"

namespace quorvane::async {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

using testing::eventually;

struct Seen {
    std::mutex mutex;
    std::vector<int> order;
    int inside = 0;
    int most_inside = 0;
};

// Parameters, not lambda captures: the coroutine outlives the expression
// that starts it.
asio::awaitable<void> take_turn(AsyncMutex& mutex, Seen& seen, int turn) {
    AsyncMutex::Guard held = co_await mutex.lock();
    {
        std::lock_guard lock(seen.mutex);
        seen.order.push_back(turn);
        seen.most_inside = std::max(seen.most_inside, ++seen.inside);
    }
    // Held across a wait of its own.
    asio::steady_timer pause(co_await asio::this_coro::executor, 2ms);
    co_await pause.async_wait(asio::use_awaitable);
    std::lock_guard lock(seen.mutex);
    --seen.inside;
}

TEST(AsyncMutex, WaitersAreServedInArrivalOrderOneAtATime) {
    asio::thread_pool pool{4};
    AsyncMutex mutex;
    Seen seen;
    std::mutex& seen_mutex = seen.mutex;
    std::vector<int>& order = seen.order;
    int& most_inside = seen.most_inside;

    auto first = asio::co_spawn(pool, mutex.lock(), asio::use_future).get();
    ASSERT_TRUE(first.owns_lock());
    EXPECT_TRUE(first.guards(mutex));
    EXPECT_TRUE(mutex.locked());

    std::vector<std::future<void>> done;
    for (int i = 0; i < 8; ++i) {
        done.push_back(asio::co_spawn(pool, take_turn(mutex, seen, i), asio::use_future));
        // Each one in line before the next arrives.
        ASSERT_TRUE(eventually([&] { return mutex.waiting() == static_cast<std::size_t>(i + 1); }));
    }
    {
        std::lock_guard lock(seen_mutex);
        EXPECT_TRUE(order.empty());
    }
    first.release();
    for (auto& f : done)
        f.get();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(most_inside, 1);
    EXPECT_FALSE(mutex.locked());
}

TEST(AsyncMutex, ACancelledWaiterLeavesTheLine) {
    asio::thread_pool pool{2};
    AsyncMutex mutex;
    auto held = asio::co_spawn(pool, mutex.lock(), asio::use_future).get();

    asio::cancellation_signal cancel;
    std::promise<bool> aborted;
    asio::co_spawn(
        pool, mutex.lock(),
        asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr e, AsyncMutex::Guard g) {
            aborted.set_value(e != nullptr && !g.owns_lock());
        }));
    ASSERT_TRUE(eventually([&] { return mutex.waiting() == 1; }));
    auto next = asio::co_spawn(pool, mutex.lock(), asio::use_future);
    ASSERT_TRUE(eventually([&] { return mutex.waiting() == 2; }));
    asio::post(pool, [&] { cancel.emit(asio::cancellation_type::terminal); });
    EXPECT_TRUE(aborted.get_future().get());
    EXPECT_EQ(mutex.waiting(), 1u);

    held.release();
    auto after = next.get();  // the one behind the cancelled waiter
    EXPECT_TRUE(after.owns_lock());
    // Moving a guard moves the lock; releasing twice releases once.
    AsyncMutex::Guard moved = std::move(after);
    EXPECT_FALSE(after.owns_lock());
    moved.release();
    moved.release();
    EXPECT_TRUE(eventually([&] { return !mutex.locked(); }));
    auto again = asio::co_spawn(pool, mutex.lock(), asio::use_future).get();
    EXPECT_TRUE(again.owns_lock());
}

}  // namespace
}  // namespace quorvane::async
