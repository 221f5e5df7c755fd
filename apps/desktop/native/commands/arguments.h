#pragma once
// A call's arguments, read by key with the record readers, failures worded
// as the command channel words them.

#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/native/commands/answer.h"
#include "core/base/result.h"
#include "core/json/record.h"

namespace quorvane::commands {

class Args {
  public:
    // Parses the argument text once; a text that is no JSON object fails
    // whichever argument is read first, with the reader's text.
    explicit Args(const CommandCall& call);

    // For commands that read no argument: the argument text must still be
    // one JSON object, refused under the name `args` otherwise. A bytes
    // payload passes, as it does for any command until a key is read.
    Status<ArgumentFailure> object() const;

    // A required member.
    template <class T>
    Result<T, ArgumentFailure> get(std::string_view key) const {
        if (auto failed = unreadable(key)) return fail(std::move(*failed));
        auto v = json::argument<T>(value_, command_, key);
        if (!v.ok()) return fail(ArgumentFailure{std::move(v).error().message});
        return std::move(v).value();
    }

    // A member that may be missing or null.
    template <class T>
    Result<std::optional<T>, ArgumentFailure> optional(std::string_view key) const {
        if (auto failed = unreadable(key)) return fail(std::move(*failed));
        auto v = json::optional_argument<T>(value_, command_, key);
        if (!v.ok()) return fail(ArgumentFailure{std::move(v).error().message});
        return std::move(v).value();
    }

    // Present, whatever its value: for arguments whose reader belongs to a
    // module that is not part of this build yet.
    Status<ArgumentFailure> present(std::string_view key) const;

    const std::string& command() const { return command_; }

  private:
    std::optional<ArgumentFailure> unreadable(std::string_view key) const;

    std::string command_;
    json::Value value_;
    bool bytes_payload_ = false;
    std::optional<std::string> parse_error_;
};

}  // namespace quorvane::commands
