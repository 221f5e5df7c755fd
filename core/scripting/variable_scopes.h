#pragma once
// The five variable maps that scripts read and change: the request
// pipeline's own, so a step works on them without conversion.

#include "core/variables/variable_scopes.h"

namespace quorvane::scripting {

using variables::VariableMap;
using variables::VariableScopes;

}  // namespace quorvane::scripting
