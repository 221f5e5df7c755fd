/*
 * Builds the failure texts for arguments that cannot be read, both wrapped by
 * json::argument_error.
 */
#include "apps/desktop/native/commands/arguments.h"

#include <string>

namespace quorvane::commands {

ArgumentFailure bytes_payload_failure(std::string_view command, std::string_view key) {
    // For command "save" and key "id": "command save expected a value for key id but the IPC call
    // used a bytes payload".
    const std::string reason = "command " + std::string(command) + " expected a value for key " +
                               std::string(key) + " but the IPC call used a bytes payload";
    return ArgumentFailure{json::argument_error(command, key, reason)};
}

ArgumentFailure unreadable_arguments(std::string_view command, std::string_view key, const json::Error& error) {
    return ArgumentFailure{json::argument_error(command, key, error.text())};
}

}  // namespace quorvane::commands
