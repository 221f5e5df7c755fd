#pragma once
// Suites as the server answers them, and the end of a run. Runs do not
// execute here: a test ends each one with the results it wants.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "state.h"
#include "suite_records.h"

namespace quorvane::vendor_server {

// With the next scheduled time (while enabled) and the latest run.
SuiteAnswer suite_answer(const State& state, const Suite& suite);
// The same with the latest run already found (a listing finds every
// suite's in one pass over the runs).
SuiteAnswer suite_answer(const State& state, const Suite& suite, const SuiteRunRecord* latest);
// The latest run of each suite that has one.
std::map<text::Uuid, const SuiteRunRecord*> latest_runs(const State& state);

// The counters of these results, over this time.
run::RunSummary count_results(const std::vector<StoredResult>& results, std::uint64_t duration_ms);

// Ends a running run: status, results, finish time and the counters
// (taken from the results unless given); the suite's workspace hears of it.
void finish_run(State& state, SuiteRunRecord& run, RunStatus status, std::vector<StoredResult> results,
                std::optional<run::RunSummary> summary, std::optional<std::string> error);

}  // namespace quorvane::vendor_server
