#pragma once
// Wakeup: one task waits until another task or thread wakes it. A wake that
// comes while nobody waits is kept for the next wait (at most one is kept),
// so the usual pattern cannot miss a change made between a check and the
// wait:
//
//     for (;;) {
//         { std::lock_guard lock(m); if (ready()) break; }
//         co_await wakeup.wait();  // whoever makes it ready calls notify()
//     }
//
// A waiter whose task is cancelled (terminal cancellation through its
// cancellation slot) stops waiting with boost::asio::error::operation_aborted.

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

class Wakeup {
    struct State;

  public:
    Wakeup() : state_(std::make_shared<State>()) {}
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    // Completes with an error_code on the handler's own executor; one wait
    // at a time.
    template <class CompletionToken>
    auto async_wait(CompletionToken&& token) {
        return boost::asio::async_initiate<CompletionToken, void(boost::system::error_code)>(
            [state = state_](auto handler) { start(state, std::move(handler)); }, token);
    }
    // The coroutine form; a cancelled wait throws operation_aborted.
    boost::asio::awaitable<void> wait() { return async_wait(boost::asio::use_awaitable); }

    // Any thread.
    void notify();

  private:
    using Waiter = detail::Pending<boost::system::error_code>;

    struct State {
        std::mutex mutex;
        bool notified = false;
        std::shared_ptr<Waiter> waiter;
    };

    // The state comes by value: once the waiter is in place it may be woken
    // and its task resumed elsewhere, ending the initiation that lent it.
    template <class Handler>
    static void start(std::shared_ptr<State> state, Handler handler) {
        auto slot = boost::asio::get_associated_cancellation_slot(handler);
        auto waiter =
            std::make_shared<detail::PendingOf<Handler, boost::system::error_code>>(std::move(handler));
        {
            std::lock_guard lock(state->mutex);
            if (!state->notified) {
                if (slot.is_connected()) {
                    slot.assign(
                        [weak_state = std::weak_ptr<State>(state),
                         weak_waiter = std::weak_ptr<Waiter>(waiter)](boost::asio::cancellation_type type) {
                            if ((type & boost::asio::cancellation_type::terminal) !=
                                boost::asio::cancellation_type::none)
                                stop_waiting(weak_state.lock(), weak_waiter.lock());
                        });
                }
                state->waiter = std::move(waiter);
                return;
            }
            state->notified = false;
        }
        waiter->complete({});
    }

    static void stop_waiting(const std::shared_ptr<State>& state, const std::shared_ptr<Waiter>& waiter);

    std::shared_ptr<State> state_;
};

}  // namespace quorvane::async
