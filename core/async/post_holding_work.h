#pragma once
// Completing a waiting task from another thread: post its handler to the
// executor it belongs to while the caller still counts as work there.
//
//     async::post_holding_work(std::move(work), [h = std::move(handler)]() mutable { h(); });
//
// The work goes only once post() has returned. Were it released by the
// posted handler instead, the handler could run on the executor's thread,
// the last work end, and the context be destroyed while post() is still
// waking a thread of it on this one (post unlocks the queue before it
// signals the sleeping thread).

#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace quorvane::async {

template <class Executor, class Handler>
void post_holding_work(boost::asio::executor_work_guard<Executor> work, Handler&& handler) {
    boost::asio::post(work.get_executor(), std::forward<Handler>(handler));
}

}  // namespace quorvane::async
