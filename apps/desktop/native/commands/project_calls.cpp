/*
 * Adapts the project commands to the call signatures: each function unpacks its argument record,
 * runs one command and passes on its answer or, through QV_TRY, its error. Deletion alone is a
 * coroutine.
 */
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/deletes.h"
#include "apps/desktop/native/commands/projects.h"
#include "core/run/project_summary_json.h"

namespace quorvane::commands {

// Answers finished JSON text, where the calls below answer records.
CallResult list_projects_call(AppState& state, const NoArgs&) {
    return run::project_summaries_json(QV_TRY(list_projects(state)));
}

Answer<model::Project> get_project_call(AppState& state, const IdArgs& args) {
    return QV_TRY(get_project(state, args.id));
}

Answer<model::Project> save_project_call(AppState& state, SaveProjectArgs args) {
    return QV_TRY(save_project(state, std::move(args.project)));
}

Answer<std::vector<model::Project>> save_projects_call(AppState& state, SaveProjectsArgs args) {
    return QV_TRY(save_projects(state, std::move(args.projects)));
}

Answer<model::Project> create_project_call(AppState& state, const NameArgs& args) {
    return QV_TRY(create_project(state, args.name));
}

// args is taken by value so that the id lives in the coroutine's frame while the deletion is
// awaited.
boost::asio::awaitable<Answer<Unit>> delete_project_call(CommandHost& host, AppState& state, IdArgs args) {
    QV_CO_TRY([[maybe_unused]] Unit deleted, co_await delete_project(host, state, args.id));
    co_return Unit{};
}

}  // namespace quorvane::commands
