/*
 * A locked list with one wake per batch: the post that finds it empty wakes, and take() empties
 * it, so the next post wakes again.
 */
#include "apps/desktop/native/shell/mailbox.h"

namespace quorvane::shell {

void Mailbox::post(Delivery delivery) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        first = items_.empty();
        items_.push_back(std::move(delivery));
    }
    // Called after the lock is released, so a wake that calls take() directly does not deadlock.
    if (first && wake_) wake_();
}

std::vector<Delivery> Mailbox::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
}

void Mailbox::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    items_.clear();
}

}  // namespace quorvane::shell
