#pragma once
// What one script step gives back to the request pipeline.

#include <optional>
#include <string>
#include <vector>

#include "core/run/console_line.h"
#include "core/run/test_result.h"

namespace quorvane::scripting {

//   tests      in the order the script recorded them
//   console    in the order the script wrote them
//   error      why the step failed; absent when it succeeded
//   timed_out  the run ended at or after its deadline
struct ScriptOutcome {
    std::vector<run::TestResult> tests;
    std::vector<run::ConsoleLine> console;
    std::optional<std::string> error;
    bool timed_out = false;
    friend bool operator==(const ScriptOutcome&, const ScriptOutcome&) = default;
};

inline ScriptOutcome new_script_outcome(std::string error) {
    ScriptOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

}  // namespace quorvane::scripting
