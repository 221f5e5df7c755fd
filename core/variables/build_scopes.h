#pragma once
// The variable scopes a run starts with.

#include "core/variables/run_context.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::variables {

// globals, project and environment from the enabled variables of the context
// (the later of two equal keys in one list wins; secret plays no part);
// iteration_data and local start empty.
VariableScopes build_variable_scopes(const RunContext& context);

}  // namespace quorvane::variables
