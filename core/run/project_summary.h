#pragma once
// The short form of a stored project that the project list shows.

#include <optional>
#include <string>

#include "core/text/uuid.h"

namespace quorvane::run {

struct ProjectSummary {
    text::Uuid id;
    std::string name;
    // As the store holds it: never parsed or normalised.
    std::optional<std::string> workspace_id;
    friend bool operator==(const ProjectSummary&, const ProjectSummary&) = default;
};

}  // namespace quorvane::run
