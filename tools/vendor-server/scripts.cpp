#include "scripts.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::vendor_server {

std::optional<Script> Scripts::take(std::string_view method, std::string_view path) {
    if (stopped_) return stopped_;
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (it->method != method || it->path != path) continue;
        Script used = *it;
        if (--it->times == 0) scripts_.erase(it);
        if (used.stop) stopped_ = used;
        return used;
    }
    return std::nullopt;
}

boost::asio::awaitable<void> Holds::hold() {
    // A timer that never runs out by itself: only release() ends its wait.
    boost::asio::steady_timer gate(co_await boost::asio::this_coro::executor,
                                   boost::asio::steady_timer::time_point::max());
    waiting_.push_back(&gate);
    co_await gate.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    // Released: already out of the list. Otherwise the server is closing.
    waiting_.remove(&gate);
}

std::size_t Holds::release() {
    std::list<boost::asio::steady_timer*> released = std::move(waiting_);
    waiting_.clear();
    for (boost::asio::steady_timer* gate : released)
        gate->cancel();
    return released.size();
}

}  // namespace quorvane::vendor_server
