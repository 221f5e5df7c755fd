#pragma once
// A call's arguments read into its command's argument record (command_args.h),
// failures worded as the command channel words them.

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "apps/desktop/native/commands/answer.h"
#include "core/base/result.h"
#include "core/json/record.h"
#include "core/json/text_reader.h"

namespace quorvane::commands {

// "... expected a value for key {} but the IPC call used a bytes payload",
// wrapped for the key.
ArgumentFailure bytes_payload_failure(std::string_view command, std::string_view key);

// Argument text that is no JSON, or no JSON object, wrapped for `key`
// ("args" for a command that reads no argument).
ArgumentFailure unreadable_arguments(std::string_view command, std::string_view key, const json::Error& error);

// The fields in declaration order, each as json::arguments reads it. The
// argument text must be one JSON object: a text that is no JSON, or another
// value, fails the first field with the reader's text (a record without
// fields fails under the name `args`). A bytes payload fails the first field
// with the channel's text; a record without fields takes one as it is.
// The call is used up: its text is let go once read, and the record takes
// its strings out of what was read (an argument may be a whole file).
// A record of one text field, read by its codec as it stands: its argument
// may be a whole file, taken where it stands (json::take_lone_string_member).
template <class A>
constexpr bool lone_text_record() {
    using Fields = std::remove_cvref_t<decltype(json::Record<A>::fields)>;
    if constexpr (std::tuple_size_v<Fields> != 1) {
        return false;
    } else {
        using F = std::tuple_element_t<0, Fields>;
        return std::is_same_v<typename F::member_type, std::string> &&
               std::is_same_v<typename F::codec, json::Codec<std::string>>;
    }
}

template <class A>
Result<A, ArgumentFailure> read_arguments(CommandCall call) {
    constexpr auto& fields = json::Record<A>::fields;
    constexpr bool no_fields = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> == 0;
    constexpr std::string_view first = [] {
        if constexpr (no_fields)
            return std::string_view("args");
        else
            return std::get<0>(json::Record<A>::fields).key;
    }();
    if (call.bytes_payload) {
        if constexpr (no_fields) return A{};
        return fail(bytes_payload_failure(call.name, first));
    }
    if constexpr (lone_text_record<A>()) {
        const auto& field = std::get<0>(json::Record<A>::fields);
        if (auto text = json::take_lone_string_member(call.args, field.key)) {
            A read{};
            read.*(field.member) = std::move(*text);
            return read;
        }
    }
    auto args = json::parse_value(call.args);
    std::string().swap(call.args);
    if (!args.ok()) return fail(unreadable_arguments(call.name, first, args.error()));
    if (!args->is_object())
        return fail(unreadable_arguments(call.name, first, json::invalid_type(json::describe(*args), "a map")));
    if constexpr (no_fields) {
        return A{};
    } else {
        auto read = json::arguments<A>(std::move(*args), call.name);
        if (!read.ok()) return fail(ArgumentFailure{std::move(read).error().message});
        return std::move(read).value();
    }
}

}  // namespace quorvane::commands
