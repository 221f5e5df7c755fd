#include "apps/desktop/native/commands/snippet_commands.h"

#include <utility>

#include "apps/desktop/native/commands/arguments.h"
#include "apps/desktop/native/commands/request_context.h"
#include "core/json/record.h"
#include "core/snippets/snippet_preparation.h"

// Asio allocates coroutine frames with aligned_alloc and releases them with
// free; g++ 12 pairs the inlined allocation with the frame's sized operator
// delete and reports a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace quorvane::commands {
namespace {

struct SnippetArgs {
    text::Uuid project_id;
    text::Uuid request_id;
    std::optional<text::Uuid> environment_id;
    std::optional<model::RequestItem> draft;
    snippets::SnippetLanguage language = snippets::SnippetLanguage::curl;
};

Result<SnippetArgs, ArgumentFailure> snippet_args(const Args& args) {
    SnippetArgs out;
    out.project_id = QV_TRY(args.get<text::Uuid>("projectId"));
    out.request_id = QV_TRY(args.get<text::Uuid>("requestId"));
    out.environment_id = QV_TRY(args.optional<text::Uuid>("environmentId"));
    out.draft = QV_TRY(args.optional<model::RequestItem>("draft"));
    out.language = QV_TRY(args.get<snippets::SnippetLanguage>("language"));
    return out;
}

}  // namespace

Result<std::string, CommandError> request_snippet(AppState& state, const text::Uuid& project_id,
                                                  const text::Uuid& request_id,
                                                  const std::optional<text::Uuid>& environment_id,
                                                  std::optional<model::RequestItem> draft,
                                                  snippets::SnippetLanguage language) {
    variables::RunContext context = QV_TRY(load_request_context(state, project_id, environment_id));
    QV_TRY(put_draft(context.project, request_id, std::move(draft)));
    auto text = snippets::generate_snippet(context, request_id, language);
    if (!text) return fail(not_found_error("request", request_id));
    return std::move(*text);
}

boost::asio::awaitable<CallResult> request_snippet_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    auto state = host->app_state();
    if (!state) co_return fail(command_error_new("internal", kDatabaseUnavailable));
    const Args args(call);
    auto decoded = snippet_args(args);
    if (!decoded) co_return fail(decoded.error());
    auto text = request_snippet(*state, decoded->project_id, decoded->request_id, decoded->environment_id,
                                std::move(decoded->draft), decoded->language);
    if (!text) co_return fail(text.error());
    co_return json::to_compact(*text);
}

}  // namespace quorvane::commands
