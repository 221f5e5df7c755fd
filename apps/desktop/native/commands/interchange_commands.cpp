#include "apps/desktop/native/commands/interchange_commands.h"

#include <utility>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/project_import.h"
#include "apps/desktop/native/store/projects.h"
#include "core/interchange/native/export_document.h"
#include "core/interchange/postman/conversion.h"
#include "core/json/record.h"
#include "core/json/writer.h"

// Asio allocates coroutine frames with aligned_alloc and releases them with
// free; g++ 12 pairs the inlined allocation with the frame's sized operator
// delete and reports a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace quorvane::commands {
namespace {

Result<std::shared_ptr<AppState>, CommandError> state_of(CommandHost& host) {
    auto state = host.app_state();
    if (!state) return fail(command_error_new("internal", kDatabaseUnavailable));
    return state;
}

using ImportBody = Result<model::Project, CommandError> (*)(AppState&, std::string);

template <ImportBody Body>
boost::asio::awaitable<CallResult> import_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    // The work is synchronous inside the task: it holds the lock throughout
    // and has nothing to wait for.
    auto state = state_of(*host);
    if (!state) co_return fail(state.error());
    const Args args(call);
    auto text = args.get<std::string>("json");
    if (!text) co_return fail(text.error());
    auto project = Body(**state, std::move(*text));
    if (!project) co_return fail(project.error());
    co_return json::to_compact(*project);
}

}  // namespace

Result<std::string, CommandError> export_native_body(AppState& state, const text::Uuid& project_id) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto project = store::get_project_doc(guard.db(), project_id);
    if (!project) return fail(store_error_to_command_error(project.error()));
    if (!*project) return fail(not_found_error("project", project_id));
    auto environments = store::list_environment_docs(guard.db(), project_id);
    if (!environments) return fail(store_error_to_command_error(environments.error()));
    return interchange::native::write_native_export(**project, *environments);
}

Result<model::Project, CommandError> import_native_body(AppState& state, std::string json) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto document = interchange::native::read_native_export(json);
    if (!document) return fail(import_error_to_command_error(document.error()));
    // The stored compact text is no larger than the pretty file it came from.
    auto stored = store::store_project_export(guard.db(), std::move(document).value(), json.size());
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    return std::move(stored).value();
}

Result<model::Project, CommandError> import_postman_body(AppState& state, std::string json) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    auto project = interchange::postman::convert_postman_collection(json);
    if (!project) return fail(import_error_to_command_error(project.error()));
    // A first guess at the stored text's size; terse collections grow past it.
    auto stored = store::put_project_doc(guard.db(), *project, json.size());
    if (!stored) return fail(store_error_to_command_error(stored.error()));
    return std::move(project).value();
}

CallResult export_native_call(CommandHost& host, const Args& args) {
    auto state = QV_TRY(state_of(host));
    const auto id = QV_TRY(args.get<text::Uuid>("id"));
    std::string answer;
    json::append_string(answer, QV_TRY(export_native_body(*state, id)));
    return answer;
}

boost::asio::awaitable<CallResult> import_native_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    return import_call<import_native_body>(std::move(host), std::move(call));
}

boost::asio::awaitable<CallResult> import_postman_call(std::shared_ptr<CommandHost> host, CommandCall call) {
    return import_call<import_postman_body>(std::move(host), std::move(call));
}

}  // namespace quorvane::commands
