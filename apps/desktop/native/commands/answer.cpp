/*
 * Turns errors into rejection JSON and delivers a call's one answer. The sink doubles as the state
 * of a Responder: while it is set the call is open, and send() empties it, so later answers and
 * the destructor do nothing.
 */
#include "apps/desktop/native/commands/answer.h"

#include <utility>

#include "core/json/writer.h"
#include "core/text/utf8.h"

namespace quorvane::commands {

Rejection::Rejection(const CommandError& error) : json(command_error_to_invoke_error(error)) {}

Rejection::Rejection(const ArgumentFailure& failure) : Rejection(text(failure.text)) {}

Rejection Rejection::text(std::string_view text) {
    Rejection r;
    json::append_string(r.json, text::utf8_lossy(text));
    return r;
}

Responder::Responder(std::string command, Sink sink) : command_(std::move(command)), sink_(std::move(sink)) {}

// Uses exchange because a moved-from std::function is not guaranteed to be empty, and a leftover
// sink would answer the call twice.
Responder::Responder(Responder&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::exchange(other.sink_, nullptr)) {}

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        // The call held until now would otherwise be lost when its sink is overwritten.
        if (sink_) send(false, Rejection::text("command " + command_ + " ended without an answer").json);
        command_ = std::move(other.command_);
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Responder::~Responder() {
    if (sink_) send(false, Rejection::text("command " + command_ + " ended without an answer").json);
}

void Responder::answer(CallResult result) {
    if (result.ok())
        send(true, std::move(result).value());
    else
        send(false, std::move(result).error().json);
}

void Responder::send(bool ok, std::string json) {
    // Emptied before the call, so a sink that comes back to this responder finds it answered.
    auto sink = std::exchange(sink_, nullptr);
    if (sink) sink(ok, std::move(json));
}

}  // namespace quorvane::commands
