#pragma once
// One entry of the command table (dispatcher.cpp) and how it runs a call:
// the state first when the body works on it, then the argument record, then
// the body, on the thread the entry names. Only the table includes this.
//
// A body is a function of its argument record, taking before it what it
// works on: (A), (AppState&, A), (CommandHost&, A) or (CommandHost&,
// AppState&, A). It answers a CallResult, or for a task also an awaitable
// one. An entry without a body decodes its arguments all the same and
// answers {"internal", "not available yet"}.

#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/arguments.h"
#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/dispatcher.h"

namespace quorvane::commands::entry {

using Now = CallResult (*)(CommandHost&, CommandCall);
using Task = boost::asio::awaitable<CallResult> (*)(std::shared_ptr<CommandHost>, CommandCall);

struct Command {
    std::string_view name;
    RunsOn runs_on;
    Now now = nullptr;    // interface-thread entries
    Task task = nullptr;  // task entries
    bool available = true;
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

template <class A, auto Body>
CallResult run_now(CommandHost& host, CommandCall call) {
    std::shared_ptr<AppState> state;
    if constexpr (takes_state<Body, A>) state = QV_TRY(state_of(host));
    A args = QV_TRY(read_arguments<A>(std::move(call)));
    return invoke<Body>(host, state.get(), std::move(args));
}

template <class A, auto Body>
boost::asio::awaitable<CallResult> run_task(std::shared_ptr<CommandHost> host, CommandCall call) {
    std::shared_ptr<AppState> state;
    if constexpr (takes_state<Body, A>) {
        QV_CO_TRY(state, state_of(*host));
    }
    QV_CO_TRY(A args, read_arguments<A>(std::move(call)));
    using Answer = decltype(invoke<Body>(*host, state.get(), std::move(args)));
    if constexpr (std::is_same_v<Answer, CallResult>)
        co_return invoke<Body>(*host, state.get(), std::move(args));
    else
        co_return co_await invoke<Body>(*host, state.get(), std::move(args));
}

template <class A>
CallResult not_available(CommandHost&, CommandCall call) {
    QV_TRY(read_arguments<A>(std::move(call)));
    return fail(command_error_new("internal", kNotAvailableYet));
}

template <class A>
boost::asio::awaitable<CallResult> not_available_task(std::shared_ptr<CommandHost> host, CommandCall call) {
    co_return not_available<A>(*host, std::move(call));
}

// The table's three kinds of entry.
template <class A, auto Body>
constexpr Command ui(std::string_view name) {
    return {name, RunsOn::interface_thread, run_now<A, Body>, nullptr};
}
template <class A, auto Body>
constexpr Command task(std::string_view name) {
    return {name, RunsOn::task, nullptr, run_task<A, Body>};
}
template <class A>
constexpr Command later(std::string_view name, RunsOn runs_on) {
    if (runs_on == RunsOn::interface_thread) return {name, runs_on, not_available<A>, nullptr, false};
    return {name, runs_on, nullptr, not_available_task<A>, false};
}

}  // namespace quorvane::commands::entry
