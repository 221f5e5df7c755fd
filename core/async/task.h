#pragma once
// Task: a coroutine started on its own strand of the shared runtime, with a
// handle that can abort it. Nobody waits for its end. Aborting asks it to
// stop at its next suspension: the wait it is in ends at once when that wait
// can be cancelled, otherwise the next wait it starts does; it unwinds from
// there (its guards release what they hold) and never runs on.

#include <atomic>
#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/strand.hpp>

namespace quorvane::async {

class Task {
  public:
    Task() = default;
    static Task spawn(boost::asio::any_io_executor executor, boost::asio::awaitable<void> body);

    // Any thread, any number of times; nothing after the task has ended.
    void abort() const;
    // Whether the body has returned or unwound.
    bool ended() const;

  private:
    struct State {
        explicit State(boost::asio::any_io_executor ex) : strand(boost::asio::make_strand(ex)) {}
        boost::asio::strand<boost::asio::any_io_executor> strand;
        boost::asio::cancellation_signal signal;  // on the strand only
        std::atomic<bool> ended{false};
    };
    std::shared_ptr<State> state_;
};

}  // namespace quorvane::async
