#pragma once
// What one request or project run works on, as the store loads it.

#include <optional>
#include <vector>

#include "core/model/project.h"
#include "core/model/variable.h"

namespace quorvane::variables {

// Every variable's value is already its current value: stored local values
// are laid over the documents' values before a run sees them.
struct RunContext {
    model::Project project;
    std::vector<model::Variable> globals;
    std::optional<model::Environment> environment;  // none when no environment is chosen
    friend bool operator==(const RunContext&, const RunContext&) = default;
};

}  // namespace quorvane::variables
