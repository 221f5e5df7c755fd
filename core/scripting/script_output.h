#pragma once
// What the script steps of one request have handed back so far.

#include <cstdint>

namespace quorvane::scripting {

// Console lines, test results and what the variable maps grew by outlive the
// step that wrote them: they go into the request's record and its scopes. So
// the steps of one request draw on one allowance (the step memory limit) in
// turn, each starting where the one before it stopped.
//   bytes        charged so far
//   console_cut  a step has written the line that says further output was dropped
//   tests_cut    a step has recorded the failed result that says further results were dropped
struct ScriptOutput {
    std::uint64_t bytes = 0;
    bool console_cut = false;
    bool tests_cut = false;
    friend bool operator==(const ScriptOutput&, const ScriptOutput&) = default;
};

}  // namespace quorvane::scripting
