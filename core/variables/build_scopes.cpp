/*
 * Builds the variable maps a run begins with by filtering the context's globals, project and
 * environment lists down to their enabled entries.
 */
#include "core/variables/build_scopes.h"

namespace quorvane::variables {
namespace {

VariableMap enabled_values(const std::vector<model::Variable>& list) {
    VariableMap map;
    for (const model::Variable& v : list) {
        // A disabled later duplicate is skipped, so an earlier enabled value stays.
        if (v.enabled) map.insert_or_assign(v.key, v.value);
    }
    return map;
}

}  // namespace

VariableScopes build_variable_scopes(const RunContext& context) {
    VariableScopes scopes;
    scopes.globals = enabled_values(context.globals);
    scopes.project = enabled_values(context.project.variables);
    if (context.environment) scopes.environment = enabled_values(context.environment->variables);
    return scopes;
}

}  // namespace quorvane::variables
