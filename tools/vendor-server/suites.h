#pragma once
// Suites as the server answers them, and the end of a run. Runs do not
// execute here: a test ends each one with the results it wants.

#include <optional>
#include <string>
#include <vector>

#include "state.h"
#include "suite_records.h"

namespace quorvane::vendor_server {

// With the next scheduled time (while enabled) and the latest run.
SuiteAnswer suite_answer(const State& state, const Suite& suite);

// Ends a running run: status, results, finish time and the counters
// (taken from the results unless given); the suite's workspace hears of it.
void finish_run(State& state, SuiteRunRecord& run, RunStatus status, std::vector<StoredResult> results,
                std::optional<run::RunSummary> summary, std::optional<std::string> error);

}  // namespace quorvane::vendor_server
