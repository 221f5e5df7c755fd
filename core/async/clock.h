#pragma once
// Clock: the time that tasks wait on. The application waits on the steady
// clock; tests give the tasks a ManualClock that moves only when told, so
// waits of seconds or minutes pass in no time and their lengths can be read.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/async/wakeup.h"

namespace quorvane::async {

class Clock {
  public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual time_point now() const = 0;
    // Completes once now() has reached the deadline; a cancelled wait throws
    // operation_aborted.
    virtual boost::asio::awaitable<void> wait_until(time_point deadline) = 0;

    boost::asio::awaitable<void> sleep_for(duration length);
};

// The system's steady clock, shared.
std::shared_ptr<Clock> steady_clock();

class ManualClock : public Clock {
  public:
    time_point now() const override;
    boost::asio::awaitable<void> wait_until(time_point deadline) override;

    // Moves the time on and wakes every wait whose deadline it reached.
    void advance(duration step);
    // How far after now() each waiting task's deadline lies, soonest first.
    std::vector<duration> pending() const;
    // Blocks the calling thread until at least `count` tasks wait, or the
    // limit (real time) passes; whether they do.
    bool wait_for_waiters(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Blocks the calling thread until some task waits for a deadline still
    // ahead, or the limit passes; how far ahead the soonest such one is.
    std::optional<duration> next_wait(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Blocks until some task waits for a deadline exactly `remaining` ahead
    // (a task that took its turn at this time and waits for the next one),
    // or the limit passes; whether one does.
    bool wait_for_wait(duration remaining, std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

  private:
    struct Entry {
        time_point deadline;
        std::shared_ptr<Wakeup> wakeup;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable waiters_changed_;
    time_point now_{};
    std::list<Entry> waiting_;
};

// A periodic tick on a clock, due at once when made. A tick taken late makes
// the next one due a whole period after it was taken: late ticks are never
// saved up and delivered in a burst, so at most one is ever pending.
class PeriodicTimer {
  public:
    PeriodicTimer(Clock& clock, Clock::duration period)
        : clock_(clock), period_(period), next_(clock.now()) {}

    bool due() const { return clock_.now() >= next_; }
    Clock::time_point next() const { return next_; }
    void take() { next_ = clock_.now() + period_; }

  private:
    Clock& clock_;
    Clock::duration period_;
    Clock::time_point next_;
};

}  // namespace quorvane::async
