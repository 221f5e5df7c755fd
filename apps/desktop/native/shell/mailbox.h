#pragma once
// Hands deliveries from any thread to the main thread. Commands answer from
// worker threads and the sync runtime emits events from its own; only the
// main thread may touch the web view, so everything passes through here.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "apps/desktop/native/shell/delivery.h"

namespace quorvane::shell {

class Mailbox {
  public:
    // `wake` runs on the posting thread whenever the mailbox turns non-empty;
    // it must arrange for take() to run on the main thread.
    explicit Mailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

    void post(Delivery delivery);
    std::vector<Delivery> take();
    // After close, posts are dropped: the window and its view are gone.
    void close();

  private:
    std::mutex mutex_;
    std::vector<Delivery> items_;
    bool closed_ = false;
    std::function<void()> wake_;
};

}  // namespace quorvane::shell
