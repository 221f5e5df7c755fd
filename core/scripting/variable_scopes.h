#pragma once
// The five variable maps of one request, as scripts read and change them.
// A stand-in until the variables module provides the pipeline's own type.

#include <map>
#include <string>

namespace quorvane::scripting {

// Variable name (compared exactly) to value text.
using VariableMap = std::map<std::string, std::string>;

struct VariableScopes {
    VariableMap globals;
    VariableMap project;
    VariableMap environment;
    VariableMap iteration_data;
    VariableMap local;
    friend bool operator==(const VariableScopes&, const VariableScopes&) = default;
};

}  // namespace quorvane::scripting
