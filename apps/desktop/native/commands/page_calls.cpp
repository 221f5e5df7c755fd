// The server's published pages of a shared project, one of its requests or
// a suite run, opened in the system browser. The address is built from the
// signed-in server's base URL and the ids; the server is not called.

#include <optional>
#include <string>

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/sync/cache/statements.h"
#include "core/model/item_tree.h"

namespace quorvane::commands {
namespace {

// The base URL of the signed-in server without its trailing slashes; none
// when nobody is signed in or no server is set.
std::optional<std::string> signed_in_base_url(CommandHost& host) {
    const auto session = host.server_session();
    if (!session || !session->server_state_snapshot().ok()) return std::nullopt;
    auto base = session->current_base_url();
    if (!base) return std::nullopt;
    while (!base->empty() && base->back() == '/')
        base->pop_back();
    return base;
}

// The project's docs address, the store read under one hold of the lock.
Result<std::string, CommandError> docs_address(AppState& state, const OpenDocsArgs& args,
                                               const std::optional<std::string>& base) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto project = store::get_project_doc(guard.db(), args.project_id);
    if (!project) return fail(store_error_to_command_error(project.error()));
    if (!*project) return fail(not_found_error("project", args.project_id));
    if (args.request_id && !model::find_request_with_folders(**project, *args.request_id))
        return fail(not_found_error("request", *args.request_id));
    auto row = sync::cache::select_cached_row(guard.db(), server::records::DocKind::project, args.project_id);
    if (!row) return fail(store_error_to_command_error(store::StoreError(row.error())));
    if (!base)
        return fail(command_error_new(ErrorCode::NoServer, "Sign in to a Quorvane server to open the docs."));
    if (!*row || !(*row)->workspace_id)
        return fail(command_error_new(ErrorCode::NotShared, "Share the project to publish its docs."));
    std::string url =
        *base + "/docs/" + text::to_string(*(*row)->workspace_id) + "/" + text::to_string(args.project_id);
    if (args.request_id) url += "/" + text::to_string(*args.request_id);
    return url;
}

}  // namespace

Answer<Unit> open_docs_call(CommandHost& host, AppState& state, const OpenDocsArgs& args) {
    const std::optional<std::string> base = signed_in_base_url(host);
    // The lock is released before the browser is asked.
    const std::string url = QV_TRY(docs_address(state, args, base));
    if (!host.open_link(url))
        return fail(command_error_new(ErrorCode::OpenFailed, "Could not open the docs."));
    return Unit{};
}

Answer<Unit> open_suite_run_call(CommandHost& host, const OpenSuiteRunArgs& args) {
    const std::optional<std::string> base = signed_in_base_url(host);
    if (!base)
        return fail(command_error_new(ErrorCode::NoServer, "Sign in to a Quorvane server to open the run."));
    const std::string url = *base + "/docs/" + text::to_string(args.workspace_id) + "/" +
                            text::to_string(args.project_id) + "/runs/" + text::to_string(args.run_id);
    if (!host.open_link(url))
        return fail(command_error_new(ErrorCode::OpenFailed, "Could not open the run."));
    return Unit{};
}

}  // namespace quorvane::commands
