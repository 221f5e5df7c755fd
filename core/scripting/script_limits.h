#pragma once
// The limits and the phase of one script step.

#include <cstdint>
#include <string_view>

namespace quorvane::scripting {

struct ScriptLimits {
    // Wall-clock budget of the step, from its start on the script thread.
    std::uint64_t time_limit_ms = 5000;
    // The engine's allocation limit; allocations beyond it fail inside the engine.
    std::uint64_t memory_limit_bytes = 67108864;
};

enum class ScriptPhase { PreRequest, Test };

// "prerequest" or "test": the name scripts see as the phase.
constexpr std::string_view phase_name(ScriptPhase phase) {
    return phase == ScriptPhase::Test ? "test" : "prerequest";
}

}  // namespace quorvane::scripting
