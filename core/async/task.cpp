#include "core/async/task.h"

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

namespace quorvane::async {

Task Task::spawn(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body) {
    Task task;
    task.state_ = std::make_shared<State>(std::move(executor));
    auto state = task.state_;
    boost::asio::co_spawn(
        state->strand, std::move(body),
        boost::asio::bind_cancellation_slot(state->signal.slot(), [state](std::exception_ptr) {
            // An aborted task ends by unwinding; that is its
            // orderly end, and nobody is told of it.
            state->ended = true;
        }));
    return task;
}

void Task::abort() const {
    if (!state_) return;
    // The signal belongs to the strand the task runs on; posted after the
    // task's start, the abort finds it suspended somewhere.
    boost::asio::post(state_->strand, [state = state_] {
        if (!state->ended) state->signal.emit(boost::asio::cancellation_type::terminal);
    });
}

bool Task::ended() const {
    return !state_ || state_->ended;
}

}  // namespace quorvane::async
