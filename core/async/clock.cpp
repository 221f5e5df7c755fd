/*
 * Lets coroutines wait for a point in time, on the steady clock or on one moved by hand. A manual
 * wait lists its deadline with a Wakeup of its own and sleeps on that; advance() moves the time
 * and notifies the entries now due, and each woken task removes its own entry. One mutex guards
 * time and list together. A condition variable reports list changes to threads that block until
 * tasks are asleep.
 */
#include "core/async/clock.h"

#include <algorithm>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace quorvane::async {
namespace {

class SteadyClock final : public Clock {
  public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
    boost::asio::awaitable<void> wait_until(time_point deadline) override {
        boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, deadline);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
};

}  // namespace

boost::asio::awaitable<void> Clock::sleep_for(duration length) {
    return wait_until(now() + length);
}

std::shared_ptr<Clock> steady_clock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

Clock::time_point ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

boost::asio::awaitable<void> ManualClock::wait_until(time_point deadline) {
    auto wakeup = std::make_shared<Wakeup>();
    // A list iterator stays valid while other tasks insert and erase, so Leave can erase exactly
    // this entry.
    std::list<Entry>::iterator entry;
    {
        std::lock_guard lock(mutex_);
        // Checked and inserted under one lock, so that no advance() can pass the deadline in
        // between and leave this wait asleep.
        if (now_ >= deadline) co_return;
        entry = waiting_.insert(waiting_.end(), Entry{deadline, wakeup});
    }
    waiters_changed_.notify_all();
    // Out of the list on every way out, a cancelled wait included.
    struct Leave {
        ManualClock& clock;
        std::list<Entry>::iterator entry;
        ~Leave() {
            {
                std::lock_guard lock(clock.mutex_);
                clock.waiting_.erase(entry);
            }
            clock.waiters_changed_.notify_all();
        }
    } leave{*this, entry};
    for (;;) {
        co_await wakeup->wait();
        if (now() >= deadline) co_return;
    }
}

void ManualClock::advance(duration step) {
    // Shared pointers, because a woken task erases its entry, perhaps while the loop below still
    // runs. They are notified without the lock, which that task needs for now() and Leave.
    std::vector<std::shared_ptr<Wakeup>> due;
    {
        std::lock_guard lock(mutex_);
        now_ += step;
        for (const Entry& entry : waiting_)
            if (entry.deadline <= now_) due.push_back(entry.wakeup);
    }
    for (auto& wakeup : due)
        wakeup->notify();
}

std::vector<Clock::duration> ManualClock::pending() const {
    std::lock_guard lock(mutex_);
    std::vector<duration> out;
    // An entry already due stays until its task has run, so a value can be zero or negative:
    // deadline 2 s at time 3 s gives -1 s.
    for (const Entry& entry : waiting_)
        out.push_back(entry.deadline - now_);
    std::sort(out.begin(), out.end());
    return out;
}

bool ManualClock::wait_for_waiters(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return waiters_changed_.wait_for(lock, limit, [&] { return waiting_.size() >= count; });
}

}  // namespace quorvane::async

namespace quorvane::async {

std::optional<Clock::duration> ManualClock::next_wait(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    std::optional<duration> soonest;
    waiters_changed_.wait_for(lock, limit, [&] {
        // The predicate runs again when the list changes, so a result from an earlier pass,
        // perhaps of a task now gone, must not survive.
        soonest.reset();
        for (const Entry& entry : waiting_)
            if (entry.deadline > now_ && (!soonest || entry.deadline - now_ < *soonest))
                soonest = entry.deadline - now_;
        return soonest.has_value();
    });
    return soonest;
}

bool ManualClock::wait_for_wait(duration remaining, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return waiters_changed_.wait_for(lock, limit, [&] {
        return std::any_of(waiting_.begin(), waiting_.end(),
                           [&](const Entry& entry) { return entry.deadline - now_ == remaining; });
    });
}

}  // namespace quorvane::async
