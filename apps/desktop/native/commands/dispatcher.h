#pragma once
// The command dispatcher: matches a call's name against the 56 commands,
// decodes its arguments and runs it, at once on the calling (interface)
// thread or as a task on the shared runtime, and answers it exactly once.

#include <memory>
#include <string_view>
#include <vector>

#include "apps/desktop/native/commands/answer.h"
#include "apps/desktop/native/commands/command_host.h"

namespace quorvane::commands {

enum class RunsOn { interface_thread, task };

// False for a name that is no command (compared byte for byte): the
// responder is left untouched and the channel answers "Command {} not
// found". True otherwise: an interface-thread command has been answered,
// a task command has taken the responder and answers when it ends. The
// call is the command's to use up (its argument text may be a whole file).
bool dispatch(const std::shared_ptr<CommandHost>& host, CommandCall call, Responder& responder);

// Whether the name is one of the 56, compared byte for byte.
bool is_command(std::string_view name);

struct CommandInfo {
    std::string_view name;
    RunsOn runs_on;
};

// The whole command set, in the table's order.
std::vector<CommandInfo> command_table();

// "Command {} not found", the channel's text for a name that is no command.
std::string command_not_found_text(std::string_view name);

}  // namespace quorvane::commands
