#pragma once
// Opens a link with the system's default handler for its scheme (the
// browser for web links, the mail program for mailto:). Goes through GIO,
// never through a shell, so no text of the link is ever interpreted.

#include <string>

#include "apps/desktop/native/shell/error.h"
#include "core/base/result.h"

namespace quorvane::shell {

// The caller has already checked the scheme; this only hands the link over.
Status<ShellError> open_link(const std::string& url);

}  // namespace quorvane::shell
