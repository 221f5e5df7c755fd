#pragma once
// The five variable maps of one run and the lookup through them.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::variables {

// Keys compare byte for byte: case-sensitive, never trimmed or normalised.
// std::less<> lets a lookup take a view without building a key.
using VariableMap = std::map<std::string, std::string, std::less<>>;

struct VariableScopes {
    VariableMap globals;
    VariableMap project;
    VariableMap environment;
    VariableMap iteration_data;  // the current data row of a project run
    VariableMap local;           // what scripts set during the run
    friend bool operator==(const VariableScopes&, const VariableScopes&) = default;
};

// local, then iteration_data, environment, project, globals; the view
// borrows from the scopes.
std::optional<std::string_view> lookup_variable(const VariableScopes& scopes, std::string_view name);

}  // namespace quorvane::variables
