#pragma once
// A call's arguments read into its command's argument record (command_args.h),
// failures worded as the command channel words them.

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

// The fields in declaration order, each as json::arguments reads it. A bytes
// payload, or a text that is no JSON, fails the first field with the
// channel's text or the reader's; a record without fields reads from
// anything.
template <class A>
Result<A, ArgumentFailure> read_arguments(const CommandCall& call) {
    constexpr auto& fields = json::Record<A>::fields;
    if constexpr (std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> == 0) {
        return A{};
    } else {
        constexpr std::string_view first = std::get<0>(fields).key;
        if (call.bytes_payload) return fail(bytes_payload_failure(call.name, first));
        auto args = json::parse_value(call.args);
        if (!args.ok())
            return fail(ArgumentFailure{json::argument_error(call.name, first, args.error().text())});
        auto read = json::arguments<A>(*args, call.name);
        if (!read.ok()) return fail(ArgumentFailure{std::move(read).error().message});
        return std::move(read).value();
    }
}

}  // namespace quorvane::commands
