// The waiting primitives on a real multi-threaded runtime: the channel's
// sender count, closing, waiting for room in order, the manual clock and the
// periodic timer, and aborting a task at its next suspension.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "core/async/async_mutex.h"
#include "core/async/channel.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/async/testing/eventually.h"
#include "core/async/testing/held_threads.h"

namespace quorvane::async {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

// Blocks the caller until the coroutine ends and rethrows what it threw. Call it from the test's
// thread: on a pool thread it would block a thread the coroutine may need.
template <class T>
T run(asio::thread_pool& pool, asio::awaitable<T> task) {
    return asio::co_spawn(pool, std::move(task), asio::use_future).get();
}

using testing::eventually;

TEST(Channel, ClosesWhenTheLastSenderGoesAndNothingIsLeft) {
    asio::thread_pool pool(2);
    auto [sender, receiver] = make_channel<int>(4);
    {
        // The copy counts as a sender of its own; when it goes, the count falls back to one and
        // the channel stays open.
        Sender<int> second = sender;
        EXPECT_EQ(second.try_send(1), TrySend::sent);
    }
    EXPECT_FALSE(receiver.closed()) << "one sender is left";
    {
        // The move hands the count on instead of adding to it, so the end of this scope drops the
        // last sender. The values 1 and 2 are still queued and keep closed() false until both are
        // taken.
        Sender<int> last = std::move(sender);
        EXPECT_EQ(last.try_send(2), TrySend::sent);
    }
    EXPECT_FALSE(receiver.closed()) << "values are left";
    EXPECT_TRUE(receiver.ready());
    EXPECT_EQ(receiver.try_receive(), 1);
    EXPECT_EQ(receiver.try_receive(), 2);
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
    EXPECT_TRUE(receiver.closed());
    run(pool, receiver.wait_ready());  // a closed channel is ready at once
}

TEST(Channel, AWaitingReceiverWakesForAValueAndForTheClose) {
    asio::thread_pool pool(2);
    auto [sender, receiver] = make_channel<int>(4);
    auto woken = asio::co_spawn(pool, receiver.wait_ready(), asio::use_future);
    EXPECT_EQ(woken.wait_for(50ms), std::future_status::timeout);
    EXPECT_EQ(sender.try_send(7), TrySend::sent);
    woken.get();
    EXPECT_EQ(receiver.try_receive(), 7);

    auto closing = asio::co_spawn(pool, receiver.wait_ready(), asio::use_future);
    EXPECT_EQ(closing.wait_for(50ms), std::future_status::timeout);
    { Sender<int> gone = std::move(sender); }
    closing.get();
    EXPECT_TRUE(receiver.closed());
}

TEST(Channel, FullChannelMakesSendersWaitInTheOrderTheyCame) {
    // One thread runs the senders in the order they were spawned, so each is
    // in line before the next comes, however loaded the machine is.
    asio::thread_pool pool(1);
    auto [sender, receiver] = make_channel<int>(2);
    // 0 and 1 fill the capacity of 2, so 99 is refused, not queued, and must not turn up in the
    // values received below.
    EXPECT_EQ(sender.try_send(0), TrySend::sent);
    EXPECT_EQ(sender.try_send(1), TrySend::sent);
    EXPECT_EQ(sender.try_send(99), TrySend::full);
    std::vector<std::future<bool>> waiting;
    for (int n = 2; n < 5; ++n) {
        Sender<int> copy = sender;
        // Sender and value are parameters, so they live in the coroutine's frame; captures would
        // go with the lambda at the end of this statement, while the send still waits.
        waiting.push_back(asio::co_spawn(
            pool,
            [](Sender<int> s, int value) -> asio::awaitable<bool> { co_return co_await s.send(value); }(copy,
                                                                                                        n),
            asio::use_future));
    }
    for (auto& f : waiting)
        EXPECT_EQ(f.wait_for(20ms), std::future_status::timeout) << "no room yet";
    std::vector<int> got;
    // Each value taken makes room for the sender longest in line. That sender refills the channel
    // from the pool's thread, so an empty result here only means not yet, and the loop polls
    // again.
    while (got.size() < 5) {
        if (auto v = receiver.try_receive()) got.push_back(*v);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto& f : waiting)
        EXPECT_TRUE(f.get());
}

TEST(Channel, SendsFailOnceTheReceiverIsGoneAlsoWhileWaiting) {
    asio::thread_pool pool(2);
    auto [sender, receiver] = make_channel<int>(1);
    EXPECT_EQ(sender.try_send(1), TrySend::sent);
    auto blocked = asio::co_spawn(pool, sender.send(2), asio::use_future);
    EXPECT_EQ(blocked.wait_for(30ms), std::future_status::timeout);
    { Receiver<int> gone = std::move(receiver); }
    // The waiting send comes back with false rather than an exception, which get() would rethrow.
    EXPECT_FALSE(blocked.get());
    EXPECT_EQ(sender.try_send(3), TrySend::closed);
    EXPECT_FALSE(run(pool, sender.send(4)));
}

TEST(Channel, AnAbortedSenderLeavesTheLineAndPassesItsTurnOn) {
    // One thread, so that each sender is in line before what was posted
    // after it runs.
    asio::thread_pool pool(1);
    // Returns once the pool's only thread has run an empty job, and so after it has run what was
    // queued before: the sender just spawned is then in line.
    auto settled = [&] { asio::post(pool, asio::use_future([] {})).get(); };
    auto [sender, receiver] = make_channel<int>(1);
    EXPECT_EQ(sender.try_send(0), TrySend::sent);
    std::atomic<bool> first_sent{false};
    Sender<int> a = sender;
    Task first =
        Task::spawn(pool.get_executor(), [](Sender<int> s, std::atomic<bool>& done) -> asio::awaitable<void> {
            // An aborted send leaves by an exception, so the assignment is skipped and the flag
            // stays false.
            done = co_await s.send(1);
        }(a, first_sent));
    settled();
    auto second = asio::co_spawn(pool, sender.send(2), asio::use_future);
    settled();
    first.abort();
    ASSERT_TRUE(eventually([&] { return first.ended(); }));
    // Room is made only after the first sender has ended, so the free place can go to nobody but
    // the second: the receiver sees 0, then 2, and never 1.
    EXPECT_EQ(receiver.try_receive(), 0);
    // Waiting for this result also makes sure that 2 is in the channel before the next
    // try_receive().
    EXPECT_TRUE(second.get()) << "the aborted sender's place went to the next one";
    EXPECT_EQ(receiver.try_receive(), 2);
    EXPECT_FALSE(first_sent);
    EXPECT_EQ(receiver.try_receive(), std::nullopt);
}

TEST(ManualClock, WaitsEndWhenTheClockReachesTheirDeadline) {
    asio::thread_pool pool(2);
    ManualClock clock;
    // sleep_for() is not a coroutine itself: it reads now() during this call, so both deadlines
    // count from time zero however late the pool starts the waits.
    auto short_wait = asio::co_spawn(pool, clock.sleep_for(2s), asio::use_future);
    auto long_wait = asio::co_spawn(pool, clock.sleep_for(60s), asio::use_future);
    ASSERT_TRUE(clock.wait_for_waiters(2));
    EXPECT_EQ(clock.pending(), (std::vector<Clock::duration>{2s, 60s}));
    clock.advance(1s);
    EXPECT_EQ(short_wait.wait_for(30ms), std::future_status::timeout);
    clock.advance(1s);
    short_wait.get();
    // The future is ready only after the wait has taken its entry off the list, so just the long
    // one is left, with 60 - 2 = 58 s to go.
    EXPECT_EQ(clock.pending(), (std::vector<Clock::duration>{58s}));
    clock.advance(58s);
    long_wait.get();
    run(pool, clock.sleep_for(0s));  // a deadline already reached does not wait
}

TEST(PeriodicTimer, ALateTickIsDeliveredOnceAndTheNextComesAPeriodAfterIt) {
    ManualClock clock;
    PeriodicTimer timer(clock, 5s);
    EXPECT_TRUE(timer.due()) << "the first tick is due at once";
    timer.take();
    EXPECT_FALSE(timer.due());
    clock.advance(5s);
    EXPECT_TRUE(timer.due());
    // The time is now 5 + 17 = 22 s and next() still 5 s, as that tick was not taken. take() moves
    // it to 27 s, so nothing is delivered for 10, 15 and 20 s.
    clock.advance(17s);  // busy for more than three periods
    EXPECT_TRUE(timer.due());
    timer.take();
    EXPECT_FALSE(timer.due()) << "no backlog of missed ticks";
    EXPECT_EQ(timer.next() - clock.now(), 5s);
}

TEST(Task, AbortEndsTheTaskInACancellableWaitAndReleasesWhatItHolds) {
    asio::thread_pool pool(2);
    ManualClock clock;
    AsyncMutex lock;
    std::atomic<int> stage{0};
    Task task = Task::spawn(pool.get_executor(),
                            [](ManualClock& c, AsyncMutex& m, std::atomic<int>& s) -> asio::awaitable<void> {
                                auto held = co_await m.lock();
                                s = 1;
                                co_await c.sleep_for(1h);
                                s = 2;
                            }(clock, lock, stage));
    // The task takes the lock before it sleeps, so one waiter on the clock also proves that the
    // lock is held.
    ASSERT_TRUE(clock.wait_for_waiters(1));
    EXPECT_TRUE(lock.locked());
    task.abort();
    // ended() turns true in the completion handler, after the body's locals are destroyed, so the
    // lock and the clock's list can be checked without polling.
    ASSERT_TRUE(eventually([&] { return task.ended(); }));
    EXPECT_EQ(stage, 1);
    EXPECT_FALSE(lock.locked()) << "the guard was released as the task unwound";
    EXPECT_TRUE(clock.pending().empty());
}

TEST(Task, AbortDuringAWaitThatCannotBeCancelledStopsAtTheNextOne) {
    asio::thread_pool pool(2);
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<int> stage{0};
    ManualClock clock;
    Task task = Task::spawn(
        pool.get_executor(),
        [](std::shared_future<void> gate, ManualClock& c, std::atomic<int>& s) -> asio::awaitable<void> {
            // A blocking call stands for work the abort cannot interrupt.
            s = 1;
            // Blocks the thread inside the task's strand, so the abort posted there cannot run
            // until the coroutine next suspends.
            gate.wait();
            s = 2;
            // Nobody advances this clock, so only the abort can end the wait; a stage of 2 means
            // the task came this far and no further.
            co_await c.sleep_for(1s);
            s = 3;
        }(released, clock, stage));
    ASSERT_TRUE(eventually([&] { return stage == 1; }));
    task.abort();
    release.set_value();
    ASSERT_TRUE(eventually([&] { return task.ended(); }));
    EXPECT_EQ(stage, 2);
}

TEST(Task, ATaskWhoseWaitHadEndedWhenItWasAbortedStartsNoOther) {
    asio::thread_pool pool(2);
    AsyncMutex lock;
    auto held = run(pool, lock.lock());
    std::atomic<bool> resumed{false};
    std::atomic<bool> started{false};
    Task task = Task::spawn(
        pool.get_executor(),
        [](AsyncMutex& m, std::atomic<bool>& r, std::atomic<bool>& s) -> asio::awaitable<void> {
            auto guard = co_await m.lock();
            r = true;
            // Asio throws from co_await when the coroutine is already marked cancelled, before it
            // calls the initiation, so the flag set inside tells whether this wait was started at
            // all.
            co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
                [&s](auto handler) {
                    s = true;
                    asio::post(std::move(handler));
                },
                asio::use_awaitable);
        }(lock, resumed, started));
    ASSERT_TRUE(eventually([&] { return lock.waiting() == 1; }));
    // Must match the pool's size: a thread left free could run the resumption before abort() is
    // called, and the second wait would start.
    testing::HeldThreads threads = testing::hold_every_thread(pool, 2);
    ASSERT_TRUE(threads.held);
    held.release();  // the task's wait ends; its resumption is queued
    task.abort();    // and the abort behind it
    // The resumption runs first, but TaskExecutor hands over the abort ahead of it. The lock's
    // wait is already over, so the task still gets its guard and sets resumed; the next co_await
    // throws.
    threads.release.set_value();
    ASSERT_TRUE(eventually([&] { return task.ended(); }));
    EXPECT_TRUE(resumed) << "the task went on from the wait that had ended";
    EXPECT_FALSE(started) << "but started no other";
    EXPECT_FALSE(lock.locked());
}

TEST(Wakeup, AWakeBeforeTheWaitIsKeptAndTheTwoWayWaitEndsOnEither) {
    using namespace asio::experimental::awaitable_operators;
    asio::thread_pool pool(2);
    Wakeup wakeup;
    wakeup.notify();
    run(pool, wakeup.wait());  // kept from before

    ManualClock clock;
    auto either = asio::co_spawn(
        pool,
        [](Wakeup& w, ManualClock& c) -> asio::awaitable<int> {
            // The first wait to end cancels the other, and the result comes once both are done.
            // Its index names the winner: 0 for the wakeup, 1 for the sleep.
            auto which = co_await (w.wait() || c.sleep_for(5s));
            co_return static_cast<int>(which.index());
        }(wakeup, clock),
        asio::use_future);
    // The sleep reads now() inside the coroutine. If the clock moved first, the deadline would be
    // 5 + 5 = 10 s, which this test never reaches.
    ASSERT_TRUE(clock.wait_for_waiters(1));
    clock.advance(5s);
    EXPECT_EQ(either.get(), 1);
    EXPECT_TRUE(clock.pending().empty());
    // The losing wait left no wake behind: the next wait waits.
    auto later = asio::co_spawn(pool, wakeup.wait(), asio::use_future);
    EXPECT_EQ(later.wait_for(30ms), std::future_status::timeout);
    wakeup.notify();
    later.get();
}

}  // namespace
}  // namespace quorvane::async
