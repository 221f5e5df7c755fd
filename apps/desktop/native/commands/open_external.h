#pragma once
// Opening a link from the interface in the system's handler.

#include <string_view>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "core/base/result.h"

namespace quorvane::commands {

// Only http, https and mailto links, parsed as a URL and handed over in
// their serialised form: other schemes (file:, javascript:, ...) could run
// or reveal local things. invalidUrl for those and for unparsable text,
// openFailed when the handler could not take it.
Status<CommandError> open_external(CommandHost& host, std::string_view url);

}  // namespace quorvane::commands
