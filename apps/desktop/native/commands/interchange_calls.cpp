#include <utility>

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/interchange_commands.h"
#include "apps/desktop/native/commands/snippet_commands.h"
#include "core/json/record.h"
#include "core/json/writer.h"
#include "core/markdown/render.h"

// Each body does its work synchronously, tasks included: an import holds the
// lock throughout and has nothing to wait for.
namespace quorvane::commands {

CallResult request_snippet_call(AppState& state, RequestSnippetArgs args) {
    const std::string text = QV_TRY(request_snippet(state, args.project_id, args.request_id, args.environment_id,
                                                    std::move(args.draft), args.language));
    return json::to_compact(text);
}

CallResult render_markdown_call(const MarkdownArgs& args) {
    return json::to_compact(markdown::render_markdown_html(args.source));
}

CallResult export_native_call(AppState& state, const IdArgs& args) {
    std::string answer;
    json::append_string(answer, QV_TRY(export_native_body(state, args.id)));
    return answer;
}

Answer<model::Project> import_native_call(AppState& state, JsonTextArgs args) {
    return QV_TRY(import_native_body(state, std::move(args.json)));
}

// The stored text is the project's compact JSON: answered as it is (the
// entry's answer record, Project, in the body's own text).
CallResult import_postman_call(AppState& state, JsonTextArgs args) {
    return QV_TRY(import_postman_body(state, std::move(args.json)));
}

}  // namespace quorvane::commands
