/*
 * Hands a wake or a cancellation to the stored waiter; whichever side takes the waiter out of the
 * state under the mutex completes it.
 */
#include "core/async/wakeup.h"

namespace quorvane::async {

void Wakeup::notify() {
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->waiter) {
            state_->notified = true;
            return;
        }
        waiter = std::move(state_->waiter);
    }
    // Called after unlocking, so a handler that waits again can take the mutex.
    waiter->complete({});
}

void Wakeup::stop_waiting(const std::shared_ptr<State>& state, const std::shared_ptr<Waiter>& waiter) {
    if (!state || !waiter) return;
    {
        std::lock_guard lock(state->mutex);
        if (state->waiter != waiter) return;  // woken meanwhile
        state->waiter.reset();
    }
    waiter->complete(boost::asio::error::operation_aborted);
}

}  // namespace quorvane::async
