#pragma once
// The command channel as the command layer sees it: one call by name with
// its JSON argument text, answered exactly once through a Reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvane::shell {

class App;
class Mailbox;

struct CommandCall {
    std::string name;
    // The argument object exactly as the page wrote it (JSON text), or the
    // raw bytes when the page sent a binary payload instead of an object.
    std::string args;
    bool bytes_payload = false;
};

// Answers one call. Move-only; any thread may answer. The first answer wins
// and later ones are ignored. A Reply destroyed without an answer answers
// with the channel's text "command {} ended without an answer", so a page
// never waits forever on a command that lost its reply.
class Reply {
  public:
    Reply() = default;
    Reply(std::shared_ptr<Mailbox> mailbox, std::string token, std::uint64_t id, std::string name);
    Reply(Reply&&) noexcept;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    // Success: the command's result as JSON text ("null" for none).
    void resolve(std::string result_json);
    // A command failure: the CommandError object {"code", "message"}.
    void reject_error(const std::string& code, const std::string& message);
    // The channel's own failure text (argument failures, unknown names),
    // delivered to the page as a JSON string.
    void reject_text(const std::string& text);
    // Any other rejected value, as JSON text.
    void reject_json(std::string value_json);

    bool answered() const { return !mailbox_; }
    const std::string& command() const { return name_; }

  private:
    void send(bool ok, std::string text);

    std::shared_ptr<Mailbox> mailbox_;
    std::string token_;
    std::uint64_t id_ = 0;
    std::string name_;
};

// Returns false for a name it does not know, leaving the reply untouched;
// the shell then answers "Command {} not found". When it returns true it
// has answered or taken the reply (to answer later, from any thread).
using CommandHandler = std::function<bool(App&, const CommandCall&, Reply&)>;

}  // namespace quorvane::shell
