#pragma once
// Brings a task that some completion left on a foreign thread back onto its
// own executor: `co_await async::back_on_executor();`. Already there, it
// goes on at once; otherwise it is handed over as post_holding_work hands a
// completion over, so the foreign thread is done with the executor's context
// before the task goes on there and may end.

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/async/post_holding_work.h"

namespace quorvane::async {

inline boost::asio::awaitable<void> back_on_executor() {
    auto own = co_await boost::asio::this_coro::executor;
    co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
        [](auto handler, decltype(own) executor) {
            dispatch_holding_work(boost::asio::make_work_guard(executor),
                                  [h = std::move(handler)]() mutable { std::move(h)(); });
        },
        boost::asio::use_awaitable, own);
}

}  // namespace quorvane::async
