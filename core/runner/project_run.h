#pragma once
// A project run: the chosen requests in document order, once per iteration,
// each through the request pipeline, with one set of variable scopes for the
// whole run and progress events as it goes.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/http/executor.h"
#include "core/model/item_tree.h"
#include "core/model/project.h"
#include "core/run/request_run.h"
#include "core/run/run_event.h"
#include "core/run/run_options.h"
#include "core/run/run_summary.h"
#include "core/runner/script_runner.h"
#include "core/text/uuid.h"
#include "core/variables/run_context.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::runner {

// Every request without ids; with ids (an empty list too) only those listed,
// still in document order; order and repeats of the ids do not matter.
std::vector<model::RequestWithFolders> prepare_run_state(
    const model::Project& project, const std::optional<std::vector<text::Uuid>>& request_ids);

// iterations, or for 0 one per data row (at least one).
std::uint32_t iteration_count(const run::RunOptions& options);

// A copy of row `index`, of the last row past the end, or an empty row.
run::DataRow iteration_data_row(const std::vector<run::DataRow>& rows, std::uint64_t index);

// Adds one record; counters stop at their maximum instead of wrapping. A
// request fails on an error, a failed test or a script error, never on its
// HTTP status alone.
void count_run_summary(run::RunSummary& summary, const run::RequestRun& run);

// Receives every event in order, on the run's own executor. The run of a
// requestFinished event has its secret values masked.
using RunEventSink = std::function<void(run::RunEvent)>;

struct ProjectRunResult {
    run::RunSummary summary;  // as the finished event carried it
    // As the scripts left them: the caller stores what they changed.
    variables::VariableScopes scopes;
};

// Never fails: failing requests are counted and the run goes on. Delays
// suspend the task on the executor's timer. Everything is borrowed until
// the awaitable completes.
boost::asio::awaitable<ProjectRunResult> execute_project_run(const variables::RunContext& context,
                                                             const run::RunOptions& options,
                                                             const http::HttpExecutor& executor,
                                                             const RunEventSink& emit);
boost::asio::awaitable<ProjectRunResult> execute_project_run(const variables::RunContext& context,
                                                             const run::RunOptions& options,
                                                             const http::HttpExecutor& executor,
                                                             const RunEventSink& emit,
                                                             const ScriptRunner& scripts);

}  // namespace quorvane::runner
