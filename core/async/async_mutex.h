#pragma once
// AsyncMutex: a lock for tasks of the shared runtime. A task that waits for
// it yields to the runtime instead of blocking a thread, so it may be held
// across waits (one token refresh, one sync pass). Waiters are served in
// the order they arrived.
//
//     AsyncMutex::Guard held = co_await mutex.lock();
//
// The guard releases the lock when it is destroyed, also when the task is
// abandoned. A waiter whose task is cancelled (terminal cancellation through
// its cancellation slot) leaves the line; its wait ends with
// boost::asio::error::operation_aborted.

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "core/async/detail/pending.h"

namespace quorvane::async {

class AsyncMutex {
    struct State;

  public:
    class Guard {
      public:
        Guard() = default;
        Guard(Guard&& other) noexcept : state_(std::move(other.state_)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }

        bool owns_lock() const { return state_ != nullptr; }
        // Also of which mutex: `held.guards(mutex)`.
        bool guards(const AsyncMutex& mutex) const { return state_ && state_ == mutex.state_; }
        void release();

      private:
        friend class AsyncMutex;
        explicit Guard(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    AsyncMutex() : state_(std::make_shared<State>()) {}
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // Completes with (error_code, Guard) on the handler's own executor.
    template <class CompletionToken>
    auto async_lock(CompletionToken&& token) {
        return boost::asio::async_initiate<CompletionToken, void(boost::system::error_code, Guard)>(
            [state = state_](auto handler) { enqueue(state, std::move(handler)); }, token);
    }

    // The coroutine form; a cancelled wait throws operation_aborted.
    boost::asio::awaitable<Guard> lock() { return async_lock(boost::asio::use_awaitable); }

    // Whether some task holds the lock now, and how many wait for it (for
    // tests and assertions).
    bool locked() const;
    std::size_t waiting() const;

  private:
    // One task in line: completes its wait exactly once. It is in line
    // while it is in `State::line`.
    using Waiter = detail::Pending<boost::system::error_code, Guard>;

    struct State {
        std::mutex mutex;
        bool locked = false;
        std::deque<std::shared_ptr<Waiter>> line;
    };

    // The state comes by value: once the waiter is in line it may be served
    // and its task resumed elsewhere, ending the initiation that lent it.
    template <class Handler>
    static void enqueue(std::shared_ptr<State> state, Handler handler) {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        auto waiter = std::make_shared<detail::PendingOf<Handler, boost::system::error_code, Guard>>(
            std::move(handler));
        {
            std::lock_guard lock(state->mutex);
            if (state->locked) {
                // Assigned before the waiter can be served: once it is, its
                // task may use the slot for its next wait.
                if (slot.is_connected()) {
                    slot.assign(
                        [weak_state = std::weak_ptr<State>(state),
                         weak_waiter = std::weak_ptr<Waiter>(waiter)](boost::asio::cancellation_type type) {
                            if ((type & boost::asio::cancellation_type::terminal) !=
                                boost::asio::cancellation_type::none)
                                leave_line(weak_state.lock(), weak_waiter.lock());
                        });
                }
                state->line.push_back(std::move(waiter));
                return;
            }
            state->locked = true;
        }
        waiter->complete({}, Guard(state));
    }

    static void leave_line(const std::shared_ptr<State>& state, const std::shared_ptr<Waiter>& waiter);
    static void hand_on(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace quorvane::async
