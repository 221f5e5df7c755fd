#include "apps/desktop/native/commands/arguments.h"

#include "core/json/text_reader.h"

namespace quorvane::commands {

Args::Args(const CommandCall& call) : command_(call.name), bytes_payload_(call.bytes_payload) {
    if (bytes_payload_) return;
    auto parsed = json::parse_value(call.args);
    if (!parsed.ok()) {
        parse_error_ = parsed.error().text();
    } else if (!parsed->is_object()) {
        parse_error_ = json::invalid_type(json::describe(*parsed), "a map").text();
    } else {
        value_ = std::move(parsed).value();
    }
}

Status<ArgumentFailure> Args::object() const {
    if (!parse_error_) return Unit{};
    return fail(ArgumentFailure{json::argument_error(command_, "args", *parse_error_)});
}

std::optional<ArgumentFailure> Args::unreadable(std::string_view key) const {
    if (bytes_payload_) {
        const std::string reason = "command " + command_ + " expected a value for key " + std::string(key) +
                                   " but the IPC call used a bytes payload";
        return ArgumentFailure{json::argument_error(command_, key, reason)};
    }
    if (parse_error_) return ArgumentFailure{json::argument_error(command_, key, *parse_error_)};
    return std::nullopt;
}

Status<ArgumentFailure> Args::present(std::string_view key) const {
    if (auto failed = unreadable(key)) return fail(std::move(*failed));
    if (value_.is_object() && value_.contains(key)) return Unit{};
    const std::string reason = "command " + command_ + " missing required key " + std::string(key);
    return fail(ArgumentFailure{json::argument_error(command_, key, reason)});
}

}  // namespace quorvane::commands
