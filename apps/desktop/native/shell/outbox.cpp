/*
 * Holds deliveries in one queue and hands them out in order, only while a page token is set. A
 * starting load clears the token; the new bridge's token, or the old one restored after a failed
 * load, reopens the queue and drops what belongs to another page.
 */
#include "apps/desktop/native/shell/outbox.h"

#include <algorithm>

namespace quorvane::shell {

bool Outbox::belongs_to_page(const Delivery& d) const {
    return d.kind == Delivery::Kind::Event || (token_ && d.token == *token_);
}

void Outbox::push(Delivery delivery) {
    // Without a token everything is kept: whose it is can only be settled once one arrives.
    if (token_ && !belongs_to_page(delivery)) return;
    const bool as_argument = goes_as_argument(delivery);
    queue_.push_back({std::move(delivery), as_argument});
}

void Outbox::page_loading() {
    // A second load start before a bridge is ready finds no token and leaves previous_ as it was.
    if (token_) previous_ = std::move(token_);
    token_.reset();
}

void Outbox::page_committed() {
    previous_.reset();
}

void Outbox::page_load_failed() {
    // After a commit previous_ is empty: nothing is restored and the queue stays held.
    if (!token_ && previous_) {
        token_ = std::move(previous_);
        std::erase_if(queue_, [&](const Queued& q) { return !belongs_to_page(q.delivery); });
    }
    previous_.reset();
}

bool Outbox::page_ready(const std::string& token) {
    if (token_) return false;
    token_ = token;
    previous_.reset();
    std::erase_if(queue_, [&](const Queued& q) { return !belongs_to_page(q.delivery); });
    return true;
}

std::string Outbox::take_script() {
    if (!token_) return {};
    std::string script;
    // Each text goes as soon as it is in the script, so that a large
    // answer is held twice only while it is copied.
    while (!queue_.empty() && !queue_.front().as_argument) {
        append_delivery_script(script, queue_.front().delivery);
        queue_.pop_front();
    }
    return script;
}

std::optional<Delivery> Outbox::take_argument() {
    if (!token_ || queue_.empty() || !queue_.front().as_argument) return std::nullopt;
    Delivery d = std::move(queue_.front().delivery);
    queue_.pop_front();
    return d;
}

}  // namespace quorvane::shell
