#include "apps/desktop/native/commands/dispatcher.h"

#include <array>
#include <exception>
#include <tuple>
#include <utility>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/system_executor.hpp>

#include "apps/desktop/native/commands/command_table.h"
#include "apps/desktop/native/commands/log_checkpoint.h"

namespace quorvane::commands {
namespace {

// The table's commands as the dispatcher runs them, in the table's order.
constexpr auto kRunnable =
    std::apply([](const auto&... declared) { return std::array{declared.command...}; }, kCommands);

const entry::Command* find_command(std::string_view name) {
    for (const entry::Command& command : kRunnable)
        if (command.name == name) return &command;
    return nullptr;
}

CallResult unexpected_failure(std::string_view command) {
    return fail(command_error_new(ErrorCode::Internal, "unexpected failure in " + std::string(command)));
}

// The state for the checkpoint after an answer; none where the host has
// none to give, or fails to give it (the command's own answer says so).
std::shared_ptr<AppState> state_for_checkpoint(CommandHost& host) {
    try {
        return host.app_state();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

Result<std::shared_ptr<AppState>, CommandError> entry::state_of(CommandHost& host) {
    auto state = host.app_state();
    if (!state) return fail(command_error_new(ErrorCode::Internal, kDatabaseUnavailable));
    return state;
}

bool dispatch(const std::shared_ptr<CommandHost>& host, CommandCall call, Responder& responder) {
    const entry::Command* command = find_command(call.name);
    if (!command) return false;

    if (command->runs_on == RunsOn::interface_thread) {
        CallResult result = [&]() -> CallResult {
            try {
                return command->now(*host, std::move(call));
            } catch (...) {
                return unexpected_failure(command->name);
            }
        }();
        responder.answer(std::move(result));
        checkpoint_when_due(state_for_checkpoint(*host), host->runtime());
        return true;
    }

    // Detached: nobody keeps the task, and it runs to its end even when the
    // page that called it has gone. Every path, a thrown one included,
    // answers through the completion, on the thread that finished the task
    // (a responder answers from any thread): a task that a small exchange
    // left on the HTTP engine's I/O thread answers from there, instead of
    // waking a thread of the runtime only to hand the answer on. Until the
    // completion has returned, the task still counts as the runtime's work,
    // so the runtime is there for a checkpoint its writes made due.
    boost::asio::co_spawn(
        host->runtime(), command->task(host, std::move(call)),
        boost::asio::bind_executor(
            boost::asio::system_executor(),
            [responder = std::move(responder), name = command->name,
             state = std::weak_ptr<AppState>(state_for_checkpoint(*host)),
             runtime = host->runtime()](std::exception_ptr failure, CallResult result) mutable {
                responder.answer(failure ? unexpected_failure(name) : std::move(result));
                checkpoint_when_due(state.lock(), runtime);
            }));
    return true;
}

bool is_command(std::string_view name) {
    return find_command(name) != nullptr;
}

std::vector<CommandInfo> command_table() {
    std::vector<CommandInfo> out;
    out.reserve(kRunnable.size());
    for (const entry::Command& command : kRunnable)
        out.push_back({command.name, command.runs_on});
    return out;
}

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

}  // namespace quorvane::commands
