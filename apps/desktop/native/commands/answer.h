#pragma once
// One command call as the channel delivers it, and its answer: the result's
// JSON text, or the rejected value (a CommandError object, or a JSON string
// with the channel's own text for argument failures).

#include <functional>
#include <string>
#include <string_view>

#include "apps/desktop/native/commands/command_error.h"
#include "core/base/result.h"

namespace quorvane::commands {

struct CommandCall {
    std::string name;
    // The argument object as JSON text, or raw bytes when the page sent a
    // binary payload instead.
    std::string args;
    bool bytes_payload = false;
};

// The channel's own failure text: "invalid args `{}` for command `{}`: {}".
struct ArgumentFailure {
    std::string text;
};

// What a call is rejected with, as JSON text.
struct Rejection {
    std::string json;
    Rejection(const CommandError& error);       // NOLINT: every command error rejects
    Rejection(const ArgumentFailure& failure);  // NOLINT: so does every argument failure
    static Rejection text(std::string_view text);

  private:
    Rejection() = default;
};

// Success: the result as JSON text ("null" for none).
using CallResult = Result<std::string, Rejection>;

// Success as a record, which the command's entry writes as JSON (Unit:
// null); the command table names which record each command answers.
template <class T>
using Answer = Result<T, Rejection>;

// Answers one call exactly once, from any thread. A responder dropped
// without an answer answers "command {} ended without an answer", so a
// page never waits for a task that was lost.
class Responder {
  public:
    using Sink = std::function<void(bool ok, std::string json)>;

    Responder() = default;
    Responder(std::string command, Sink sink);
    Responder(Responder&& other) noexcept;
    Responder& operator=(Responder&& other) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void answer(CallResult result);
    bool answered() const { return !sink_; }

  private:
    void send(bool ok, std::string json);

    std::string command_;
    Sink sink_;
};

}  // namespace quorvane::commands
