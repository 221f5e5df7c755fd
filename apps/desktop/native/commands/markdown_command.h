#pragma once
// render_markdown: a description's Markdown as HTML for the preview. Runs on
// the interface thread and has no failure of its own.

#include "apps/desktop/native/commands/answer.h"
#include "apps/desktop/native/commands/arguments.h"
#include "apps/desktop/native/commands/command_host.h"

namespace quorvane::commands {

// The argument `source`; the HTML as a JSON string.
CallResult render_markdown_call(CommandHost& host, const Args& args);

}  // namespace quorvane::commands
