/*
 * Carries one command's answer to the mailbox, at most once. The resolve and reject forms all end
 * in send, which gives up the mailbox pointer, so a null mailbox_ means answered or moved from. A
 * reply that still holds its mailbox when it is destroyed or overwritten rejects its call, so the
 * page is not left waiting.
 */
#include <nlohmann/json.hpp>

#include "apps/desktop/native/shell/channel.h"
#include "apps/desktop/native/shell/mailbox.h"

namespace quorvane::shell {

Reply::Reply(std::shared_ptr<Mailbox> mailbox, std::string token, std::uint64_t id, std::string name)
    : mailbox_(std::move(mailbox)), token_(std::move(token)), id_(id), name_(std::move(name)) {}

Reply::Reply(Reply&& other) noexcept
    : mailbox_(std::move(other.mailbox_)),
      token_(std::move(other.token_)),
      id_(other.id_),
      name_(std::move(other.name_)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // The call answered here is the one being overwritten, so this must run before its token_,
        // id_ and name_ are replaced.
        if (mailbox_) reject_text("command " + name_ + " ended without an answer");
        mailbox_ = std::move(other.mailbox_);
        token_ = std::move(other.token_);
        id_ = other.id_;
        name_ = std::move(other.name_);
    }
    return *this;
}

Reply::~Reply() {
    if (mailbox_) reject_text("command " + name_ + " ended without an answer");
}

void Reply::send(bool ok, std::string text) {
    if (!mailbox_) return;
    // Giving up the pointer first makes a later answer, and the destructor, find no mailbox.
    auto mailbox = std::move(mailbox_);
    mailbox_.reset();
    Delivery d;
    d.kind = Delivery::Kind::Reply;
    d.token = token_;
    d.id = id_;
    d.ok = ok;
    d.text = std::move(text);
    mailbox->post(std::move(d));
}

void Reply::resolve(std::string result_json) {
    send(true, std::move(result_json));
}

void Reply::reject_error(const std::string& code, const std::string& message) {
    nlohmann::ordered_json error;
    error["code"] = code;
    error["message"] = message;
    send(false, error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Reply::reject_text(const std::string& text) {
    // The destructor comes through here: replace writes U+FFFD for invalid UTF-8, where the
    // default handler would throw.
    send(false, nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Reply::reject_json(std::string value_json) {
    send(false, std::move(value_json));
}

}  // namespace quorvane::shell
