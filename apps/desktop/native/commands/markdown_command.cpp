/*
 * Renders the Markdown in `source` and answers the HTML as a JSON string; an unreadable argument
 * returns its error first.
 */
#include "apps/desktop/native/commands/markdown_command.h"

#include "core/json/record.h"
#include "core/markdown/render.h"

namespace quorvane::commands {

CallResult render_markdown_call(CommandHost&, const Args& args) {
    const auto source = QV_TRY(args.get<std::string>("source"));
    return json::to_compact(markdown::render_markdown_html(source));
}

}  // namespace quorvane::commands
