#pragma once
// LocalScope: which variable list a local current value belongs to, as the
// local-value commands name it ("environment", "project", "globals", or the
// name as the single key of an object whose value is null).

#include <array>
#include <string_view>

#include "core/json/record.h"

namespace quorvane::variables {

enum class LocalScope { Environment, Project, Globals };

constexpr std::string_view local_scope_name(LocalScope scope) {
    switch (scope) {
        case LocalScope::Environment:
            return "environment";
        case LocalScope::Project:
            return "project";
        case LocalScope::Globals:
            break;
    }
    return "globals";
}

}  // namespace quorvane::variables

template <>
struct quorvane::json::UnitEnum<quorvane::variables::LocalScope> {
    static constexpr std::string_view typescript_name = "LocalScope";
    static constexpr std::array<std::string_view, 3> names{"environment", "project", "globals"};
};
