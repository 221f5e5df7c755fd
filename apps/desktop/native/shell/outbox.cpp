#include "apps/desktop/native/shell/outbox.h"

#include <algorithm>

namespace quorvane::shell {

bool Outbox::belongs_to_page(const Delivery& d) const {
    return d.kind == Delivery::Kind::Event || (token_ && d.token == *token_);
}

void Outbox::push(Delivery delivery) {
    if (token_ && !belongs_to_page(delivery)) return;
    queue_.push_back(std::move(delivery));
}

void Outbox::page_loading() {
    if (token_) previous_ = std::move(token_);
    token_.reset();
}

void Outbox::page_committed() {
    previous_.reset();
}

void Outbox::page_load_failed() {
    if (!token_ && previous_) {
        token_ = std::move(previous_);
        std::erase_if(queue_, [&](const Delivery& d) { return !belongs_to_page(d); });
    }
    previous_.reset();
}

bool Outbox::page_ready(const std::string& token) {
    if (token_) return false;
    token_ = token;
    previous_.reset();
    std::erase_if(queue_, [&](const Delivery& d) { return !belongs_to_page(d); });
    return true;
}

std::string Outbox::take_script() {
    if (!token_) return {};
    std::string script;
    for (const Delivery& d : queue_)
        script += delivery_script(d);
    queue_.clear();
    return script;
}

}  // namespace quorvane::shell
