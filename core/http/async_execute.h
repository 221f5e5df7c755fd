#pragma once
// execute() as an Asio asynchronous operation, for tasks of the shared
// runtime: `co_await async_execute(ex, request, true, asio::use_awaitable)`.
// The completion runs on the handler's own executor, never on the I/O
// thread of the HTTP engine.
//
// Pass a named request (std::move(request)): g++ 12 destroys a brace-built
// temporary inside a co_await expression twice.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <memory>

#include "core/async/post_holding_work.h"
#include "core/http/executor.h"

namespace quorvane::http {

template <class CompletionToken>
auto async_execute(const HttpExecutor& executor, run::PreparedRequest request, bool verify_tls,
                   CompletionToken&& token) {
    return boost::asio::async_initiate<CompletionToken, void(ExecuteResult)>(
        [&executor](auto handler, run::PreparedRequest r, bool verify) {
            using Handler = decltype(handler);
            // Keeps the handler's context running until the exchange ends.
            // The handler and the work move into the completion alone: once
            // the exchange is started, it may end, and the task resume and
            // finish, before this initiation has returned.
            auto work = boost::asio::make_work_guard(boost::asio::get_associated_executor(handler));
            auto held = std::make_shared<Handler>(std::move(handler));
            executor.execute(std::move(r), verify,
                             [held = std::move(held), work = std::move(work)](ExecuteResult result) mutable {
                                 async::post_holding_work(std::move(work),
                                                          [h = std::move(held), result = std::move(result)]() mutable {
                                                              (*h)(std::move(result));
                                                          });
                             });
        },
        token, std::move(request), verify_tls);
}

}  // namespace quorvane::http
