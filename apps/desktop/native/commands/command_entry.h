#pragma once
// One entry of the command table (dispatcher.cpp) and how it runs a call:
// the state first when the body works on it, then the argument record, then
// the body, on the thread the entry names. Only the table includes this.
//
// A body is a function of its argument record, taking before it what it
// works on: (A), (AppState&, A), (CommandHost&, A) or (CommandHost&,
// AppState&, A). It answers its record (a Result of the entry's answer R,
// which the entry writes as JSON) or, where it writes the answer itself, a
// CallResult; a task's body may answer either through an awaitable. The
// entry also names the record the body answers with and the codes
// it may fail with: the page's types are written from them (contract/).

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/arguments.h"
#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/dispatcher.h"
#include "apps/desktop/native/commands/error_codes.h"
#include "core/json/record.h"

namespace quorvane::commands::entry {

using Now = CallResult (*)(CommandHost&, CommandCall);
using Task = boost::asio::awaitable<CallResult> (*)(std::shared_ptr<CommandHost>, CommandCall);

struct Command {
    std::string_view name;
    RunsOn runs_on;
    Now now = nullptr;    // interface-thread entries
    Task task = nullptr;  // task entries
};

// One entry as the table declares it: the command, the argument record A,
// the answer R (Unit for a command that answers null) and its error codes.
template <class A, class R>
struct Declared {
    using args = A;
    using answer = R;
    Command command;
    ErrorCodes errors;
};

Result<std::shared_ptr<AppState>, CommandError> state_of(CommandHost& host);

template <auto Body, class A>
inline constexpr bool takes_state = std::is_invocable_v<decltype(Body), AppState&, A> ||
                                    std::is_invocable_v<decltype(Body), CommandHost&, AppState&, A>;

template <auto Body, class A>
auto invoke(CommandHost& host, AppState* state, A&& args) {
    if constexpr (std::is_invocable_v<decltype(Body), CommandHost&, AppState&, A>)
        return Body(host, *state, std::move(args));
    else if constexpr (std::is_invocable_v<decltype(Body), AppState&, A>)
        return Body(*state, std::move(args));
    else if constexpr (std::is_invocable_v<decltype(Body), CommandHost&, A>)
        return Body(host, std::move(args));
    else
        return Body(std::move(args));
}

// A body's answer as the call is answered: a record the body returns (it
// must be the entry's answer R) written as JSON, or the body's own JSON
// text. A text answer is the latter: Answer<std::string> is a CallResult,
// so such a body writes its JSON string itself.
template <class R, class Answer>
CallResult written(Answer answer) {
    if constexpr (std::is_same_v<Answer, CallResult>) {
        return answer;
    } else {
        static_assert(std::is_same_v<typename Answer::value_type, R>, "the body answers the entry's record");
        if (!answer) return fail(std::move(answer).error());
        if constexpr (std::is_same_v<R, Unit>)
            return std::string("null");
        else
            return json::to_compact(*answer);
    }
}

template <class A, class R, auto Body>
CallResult run_now(CommandHost& host, CommandCall call) {
    std::shared_ptr<AppState> state;
    if constexpr (takes_state<Body, A>) state = QV_TRY(state_of(host));
    A args = QV_TRY(read_arguments<A>(std::move(call)));
    return written<R>(invoke<Body>(host, state.get(), std::move(args)));
}

template <class T>
inline constexpr bool is_awaitable = false;
template <class T>
inline constexpr bool is_awaitable<boost::asio::awaitable<T>> = true;

template <class A, class R, auto Body>
boost::asio::awaitable<CallResult> run_task(std::shared_ptr<CommandHost> host, CommandCall call) {
    std::shared_ptr<AppState> state;
    if constexpr (takes_state<Body, A>) {
        QV_CO_TRY(state, state_of(*host));
    }
    QV_CO_TRY(A args, read_arguments<A>(std::move(call)));
    using Answer = decltype(invoke<Body>(*host, state.get(), std::move(args)));
    if constexpr (is_awaitable<Answer>)
        co_return written<R>(co_await invoke<Body>(*host, state.get(), std::move(args)));
    else
        co_return written<R>(invoke<Body>(*host, state.get(), std::move(args)));
}

// The table's two kinds of entry.
template <class A, class R, auto Body>
constexpr Declared<A, R> ui(std::string_view name, ErrorCodes errors) {
    return {{name, RunsOn::interface_thread, run_now<A, R, Body>, nullptr}, errors};
}
template <class A, class R, auto Body>
constexpr Declared<A, R> task(std::string_view name, ErrorCodes errors) {
    return {{name, RunsOn::task, nullptr, run_task<A, R, Body>}, errors};
}

}  // namespace quorvane::commands::entry
