#pragma once

#include <atomic>
#include <future>
#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/async/testing/eventually.h"

namespace quorvane::async::testing {

// The threads of a pool, each held in a job of its own until `release` is
// kept (or dropped): what is posted meanwhile stays queued, in the order it
// came. `held` says whether every thread was taken within the limit.
struct HeldThreads {
    bool held = false;
    std::promise<void> release;
};

inline HeldThreads hold_every_thread(boost::asio::thread_pool& pool, int threads) {
    HeldThreads out;
    const std::shared_future<void> released = out.release.get_future().share();
    auto holding = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < threads; ++i)
        boost::asio::post(pool, [holding, released] {
            ++*holding;
            released.wait();
        });
    out.held = eventually([&] { return *holding == threads; });
    return out;
}

}  // namespace quorvane::async::testing
