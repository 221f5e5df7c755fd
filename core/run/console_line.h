#pragma once
// One line of a run's console.

#include <string>

namespace quorvane::run {

struct ConsoleLine {
    // Free text: scripts write "log", "info", "warn", "error"; the core
    // writes "error" for its own lines. Readers accept any level.
    std::string level;
    std::string message;
    friend bool operator==(const ConsoleLine&, const ConsoleLine&) = default;
};

}  // namespace quorvane::run
