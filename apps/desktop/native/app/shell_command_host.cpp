/*
 * Forwards events to the shell's application and hands over the payload string.
 */
#include "apps/desktop/native/app/shell_command_host.h"

#include <utility>

namespace quorvane::app {

void ShellCommandHost::emit(std::string_view event, std::string payload_json) {
    app_.emit(event, std::move(payload_json));
}

}  // namespace quorvane::app
