#pragma once
// Completing a waiting task from another thread: post its handler to the
// executor it belongs to while the caller still counts as work there.
//
//     async::post_holding_work(std::move(work), [h = std::move(handler)]() mutable { h(); });
//
// This thread is done with the executor's context before the handler runs.
// Once the handler has run, the task it resumes may end and its owner
// destroy the context (a thread pool's destructor stops it whatever work
// is counted), so neither post() waking a thread of it (post unlocks the
// queue before it signals the sleeping thread) nor the work's release may
// still be under way then. The posted handler therefore waits, on the
// executor's thread, until this thread has released the work and left
// post(); that is a few instructions later, so the wait is almost always
// over before it starts. The queued handler counts as work meanwhile, so
// releasing ours cannot stop a context that runs until its work is done.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace quorvane::async {

template <class Executor, class Handler>
void post_holding_work(boost::asio::executor_work_guard<Executor> work, Handler&& handler) {
    auto posted = std::make_shared<std::atomic<bool>>(false);
    boost::asio::post(work.get_executor(),
                      [posted, h = std::forward<Handler>(handler)]() mutable {
                          posted->wait(false, std::memory_order_acquire);
                          std::move(h)();
                      });
    work.reset();
    posted->store(true, std::memory_order_release);
    posted->notify_one();
}

// The same from a thread that may be one of the executor's own: there the
// handler runs at once, within this call, as dispatch() runs it (the context
// cannot be destroyed under a thread of its own that is still running).
template <class Executor, class Handler>
void dispatch_holding_work(boost::asio::executor_work_guard<Executor> work, Handler&& handler) {
    auto posted = std::make_shared<std::atomic<bool>>(false);
    boost::asio::dispatch(work.get_executor(),
                          [posted, from = std::this_thread::get_id(), h = std::forward<Handler>(handler)]() mutable {
                              if (std::this_thread::get_id() != from) posted->wait(false, std::memory_order_acquire);
                              std::move(h)();
                          });
    work.reset();
    posted->store(true, std::memory_order_release);
    posted->notify_one();
}

}  // namespace quorvane::async
