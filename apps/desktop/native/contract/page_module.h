#pragma once
// The page's contract module (apps/desktop/web/src/contract/index.ts),
// written from the command table, its records and the events; and the
// names of the shell's own operations (src/platform/shellOperations.ts,
// below the contract, beside the port that calls them).

#include <string>
#include <vector>

#include "core/base/result.h"

namespace quorvane::contract {

// The module's whole text, or the faults of the declarations (two types
// under one name).
Result<std::string, std::vector<std::string>> page_module();
std::string shell_operations_module();

// snake_case and "scheme://word" to camelCase: get_project → getProject,
// run://event → runEvent.
std::string camel_case(std::string_view name);

}  // namespace quorvane::contract
