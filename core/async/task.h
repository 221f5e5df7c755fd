#pragma once
// Task: a coroutine started on its own strand of the shared runtime, with a
// handle that can abort it. Nobody waits for its end. Aborting asks it to
// stop at its next suspension: the wait it is in ends at once when that wait
// can be cancelled, otherwise the next wait it starts does; it unwinds from
// there (its guards release what they hold) and never runs on.
//
// The abort reaches the coroutine on its strand, and every resumption passes
// through the task's executor, which hands the abort over first: a task
// whose wait had already ended when it was aborted (its resumption queued,
// not yet run) starts no further wait either. Only a piece of the task that
// is running at the moment of the abort still reaches its next wait; what
// that wait would start beyond recall (a request on the wire) can ask
// start_unless_aborted, which an abort that has returned always answers.

#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/strand.hpp>

namespace quorvane::async {

namespace detail {

struct TaskState {
    using Strand = boost::asio::strand<boost::asio::any_io_executor>;
    explicit TaskState(boost::asio::any_io_executor ex) : strand(boost::asio::make_strand(std::move(ex))) {}

    // On the strand: emits the abort once, if it came and the task still runs.
    void take_abort() {
        if (signalled || ended.load(std::memory_order_acquire) || !aborted.load(std::memory_order_acquire))
            return;
        signalled = true;
        signal.emit(boost::asio::cancellation_type::terminal);
    }

    Strand strand;
    boost::asio::cancellation_signal signal;  // on the strand only
    bool signalled = false;                   // on the strand only
    bool began = false;                       // on the strand only
    int depth = 0;  // handlers of the task under way on this strand's thread; on the strand only
    // Held to set `aborted`, and by start_unless_aborted around its start.
    std::mutex abort_mutex;
    std::atomic<bool> aborted{false};
    std::atomic<bool> ended{false};
};

}  // namespace detail

// The executor of a task's coroutine and of what it spawns: the task's
// strand, each handler preceded by the abort if one came meanwhile. Copies
// refer to the same task.
class TaskExecutor {
  public:
    using Strand = detail::TaskState::Strand;

    TaskExecutor(Strand strand, std::shared_ptr<detail::TaskState> task)
        : strand_(std::move(strand)), task_(std::move(task)) {}

    template <class Function>
    void execute(Function&& f) const {
        strand_.execute([task = task_, f = std::forward<Function>(f)]() mutable {
            // Only where the abort's own handler could have run: between
            // handlers (one dispatched from within another runs in the middle
            // of that one's work, a coroutine launching others) and once the
            // body has begun (the abort is posted after the start).
            if (task->depth == 0 && task->began) task->take_abort();
            ++task->depth;
            struct Leave {
                detail::TaskState& task;
                ~Leave() { --task.depth; }
            } leave{*task};
            std::move(f)();
        });
    }

    template <class Property>
        requires boost::asio::can_query<const Strand&, Property>::value
    decltype(auto) query(const Property& p) const {
        return boost::asio::query(strand_, p);
    }

    template <class Property>
        requires boost::asio::can_require<const Strand&, Property>::value
    TaskExecutor require(const Property& p) const {
        return TaskExecutor(boost::asio::require(strand_, p), task_);
    }

    template <class Property>
        requires boost::asio::can_prefer<const Strand&, Property>::value
    TaskExecutor prefer(const Property& p) const {
        return TaskExecutor(boost::asio::prefer(strand_, p), task_);
    }

    friend bool operator==(const TaskExecutor& a, const TaskExecutor& b) noexcept {
        return a.task_ == b.task_ && a.strand_ == b.strand_;
    }
    friend bool operator!=(const TaskExecutor& a, const TaskExecutor& b) noexcept { return !(a == b); }

    // Runs `start` unless the task was aborted, holding off an abort until it
    // has returned; whether it ran. `start` must not wait or abort the task.
    template <class Start>
    bool start_unless_aborted(Start&& start) const {
        std::lock_guard lock(task_->abort_mutex);
        if (task_->aborted.load(std::memory_order_relaxed)) return false;
        std::forward<Start>(start)();
        return true;
    }

  private:
    Strand strand_;
    std::shared_ptr<detail::TaskState> task_;
};

// For an operation that is about to start what cannot be called back (a
// request sent): runs `start` unless `executor` is the executor of an
// aborted task; whether it ran. Any other executor always runs it.
template <class Executor, class Start>
bool start_unless_aborted(const Executor& executor, Start&& start) {
    const TaskExecutor* task = nullptr;
    if constexpr (std::is_same_v<Executor, TaskExecutor>)
        task = &executor;
    else if constexpr (std::is_same_v<Executor, boost::asio::any_io_executor>)
        task = executor.template target<TaskExecutor>();
    if (task == nullptr) {
        std::forward<Start>(start)();
        return true;
    }
    return task->start_unless_aborted(std::forward<Start>(start));
}

class Task {
  public:
    Task() = default;
    static Task spawn(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body);

    // Any thread, any number of times; nothing after the task has ended.
    // Once it has returned, start_unless_aborted refuses on the task's
    // executor.
    void abort() const;
    // Whether the body has returned or unwound.
    bool ended() const;

  private:
    std::shared_ptr<detail::TaskState> state_;
};

}  // namespace quorvane::async
