#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/deletes.h"
#include "apps/desktop/native/commands/environments.h"

namespace quorvane::commands {

CallResult list_environments_call(AppState& state, const ProjectIdArgs& args) {
    return json::to_compact(QV_TRY(list_environments(state, args.project_id)));
}

CallResult save_environment_call(AppState& state, SaveEnvironmentArgs args) {
    return json::to_compact(QV_TRY(save_environment(state, std::move(args.environment))));
}

CallResult delete_environment_call(AppState& state, const IdArgs& args) {
    QV_TRY(delete_environment(state, args.id));
    return std::string("null");
}

}  // namespace quorvane::commands
