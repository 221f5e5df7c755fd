/*
 * Builds a snippet from a freshly loaded run context, replacing the request with the draft before
 * the text is generated. The first step that fails ends the call with its command error.
 */
#include "apps/desktop/native/commands/snippet_commands.h"

#include <utility>

#include "apps/desktop/native/commands/request_context.h"
#include "core/snippets/snippet_preparation.h"

namespace quorvane::commands {

Result<std::string, CommandError> request_snippet(AppState& state, const text::Uuid& project_id,
                                                  const text::Uuid& request_id,
                                                  const std::optional<text::Uuid>& environment_id,
                                                  std::optional<model::RequestItem> draft,
                                                  snippets::SnippetLanguage language) {
    variables::RunContext context = QV_TRY(load_request_context(state, project_id, environment_id));
    // Without a draft this succeeds without looking the request up, so an unknown id goes on to
    // generate_snippet.
    QV_TRY(put_draft(context.project, request_id, std::move(draft)));
    auto text = snippets::generate_snippet(context, request_id, language);
    if (!text.ok()) return fail(snippet_error_to_command_error(text.error()));
    return std::move(text).value();
}

}  // namespace quorvane::commands
