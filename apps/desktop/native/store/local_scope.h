#pragma once
// LocalScope: which variable list a local current value belongs to.

#include <string_view>

namespace quorvane::store {

enum class LocalScope { Environment, Project, Globals };

// The text stored in local_values.scope.
constexpr std::string_view local_scope_text(LocalScope scope) {
    switch (scope) {
        case LocalScope::Environment:
            return "environment";
        case LocalScope::Project:
            return "project";
        case LocalScope::Globals:
            return "globals";
    }
    return "globals";
}

}  // namespace quorvane::store
