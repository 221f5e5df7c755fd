/*
 * Passes a released lock straight to the first waiter, leaving `locked` true so that no newcomer
 * gets in between; whichever side takes a waiter out of the line under the mutex is the one that
 * completes it.
 */
#include "core/async/async_mutex.h"

#include <algorithm>

namespace quorvane::async {

void AsyncMutex::Guard::release() {
    if (!state_) return;
    // The guard is emptied first, so a second release does nothing.
    hand_on(std::exchange(state_, nullptr));
}

bool AsyncMutex::locked() const {
    std::lock_guard lock(state_->mutex);
    return state_->locked;
}

std::size_t AsyncMutex::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->line.size();
}

void AsyncMutex::hand_on(const std::shared_ptr<State>& state) {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state->mutex);
        if (state->line.empty()) {
            state->locked = false;
            return;
        }
        next = std::move(state->line.front());
        state->line.pop_front();
    }
    // Called outside the mutex, which is not recursive: the resumed task may use this lock again
    // at once.
    next->complete({}, Guard(state));
}

void AsyncMutex::leave_line(const std::shared_ptr<State>& state, const std::shared_ptr<Waiter>& waiter) {
    if (!state || !waiter) return;
    {
        std::lock_guard lock(state->mutex);
        auto in_line = std::find(state->line.begin(), state->line.end(), waiter);
        if (in_line == state->line.end()) return;  // served meanwhile: the task holds the lock
        state->line.erase(in_line);
    }
    waiter->complete(boost::asio::error::operation_aborted, Guard());
}

}  // namespace quorvane::async
