#include "core/async/task.h"

#include <exception>
#include <utility>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

namespace quorvane::async {
namespace {

boost::asio::awaitable<void> begin(std::shared_ptr<detail::TaskState> state, boost::asio::awaitable<void> body) {
    state->began = true;
    co_await std::move(body);
}

}  // namespace

Task Task::spawn(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body) {
    Task task;
    task.state_ = std::make_shared<detail::TaskState>(std::move(executor));
    auto state = task.state_;
    boost::asio::co_spawn(
        TaskExecutor(state->strand, state), begin(state, std::move(body)),
        boost::asio::bind_cancellation_slot(state->signal.slot(), [state](std::exception_ptr) {
            // An aborted task ends by unwinding; that is its
            // orderly end, and nobody is told of it.
            state->ended = true;
        }));
    return task;
}

void Task::abort() const {
    if (!state_) return;
    {
        std::lock_guard lock(state_->abort_mutex);
        state_->aborted.store(true, std::memory_order_release);
    }
    // The signal belongs to the strand the task runs on. Posted after the
    // task's start, this finds it suspended somewhere, unless a resumption
    // queued before it has already handed the abort over.
    boost::asio::post(state_->strand, [state = state_] { state->take_abort(); });
}

bool Task::ended() const {
    return !state_ || state_->ended;
}

}  // namespace quorvane::async
