/*
 * Connects the environment entries of the command table to the functions that do the work,
 * unpacking the argument record and ending early on failure.
 */
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/deletes.h"
#include "apps/desktop/native/commands/environments.h"

namespace quorvane::commands {

Answer<std::vector<model::Environment>> list_environments_call(AppState& state, const ProjectIdArgs& args) {
    return QV_TRY(list_environments(state, args.project_id));
}

Answer<model::Environment> save_environment_call(AppState& state, SaveEnvironmentArgs args) {
    // The record is taken by value so the environment can be moved on without a copy.
    return QV_TRY(save_environment(state, std::move(args.environment)));
}

boost::asio::awaitable<Answer<Unit>> delete_environment_call(CommandHost& host, AppState& state, IdArgs args) {
    QV_CO_TRY([[maybe_unused]] Unit deleted, co_await delete_environment(host, state, args.id));
    co_return Unit{};
}

}  // namespace quorvane::commands
