#pragma once
// The completion handler of a waiting task, kept with work on its executor
// (so the runtime does not stop meanwhile) and completed once by posting it
// there, never inline under the waiting primitive's own mutex.

#include <tuple>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include "core/async/post_holding_work.h"

namespace quorvane::async::detail {

template <class... Args>
struct Pending {
    virtual ~Pending() = default;
    virtual void complete(Args... args) = 0;
};

template <class Handler, class... Args>
struct PendingOf final : Pending<Args...> {
    explicit PendingOf(Handler h)
        : handler(std::move(h)),
          work(boost::asio::make_work_guard(boost::asio::get_associated_executor(handler))) {}
    void complete(Args... args) override {
        post_holding_work(std::move(work), [h = std::move(handler),
                                            values = std::make_tuple(std::move(args)...)]() mutable {
            std::apply(std::move(h), std::move(values));
        });
    }
    Handler handler;
    boost::asio::executor_work_guard<boost::asio::associated_executor_t<Handler>> work;
};

}  // namespace quorvane::async::detail
