/*
 * Runs the chosen requests one at a time, iteration by iteration, and reports progress through
 * emitted events. One scopes object, built once and kept in the result, goes into every pipeline
 * call, so what a script changes there is seen by later requests; only its iteration data is
 * replaced as each iteration starts. Every record is counted, masked and then emitted, and the
 * summary in the closing event equals the one returned.
 */
#include "core/runner/project_run.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/async/back_on_executor.h"
#include "core/runner/pipeline.h"
#include "core/runner/secret_masking.h"
#include "core/variables/build_scopes.h"

namespace quorvane::runner {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

// The timer's nanosecond clock cannot hold the largest delays users may
// enter (up to 2^64 - 1 ms); longer waits are served in slices.
constexpr std::uint64_t kMaxTimerSliceMs = 24ull * 60 * 60 * 1000;

void add_saturating(std::uint32_t& counter, std::uint64_t amount) {
    // Clamping the amount first keeps the 64-bit sum from wrapping, as it is then at most twice
    // the 32-bit maximum. A counter at 4294967290 given 10 reaches 4294967300 here and is stored
    // as 4294967295.
    const std::uint64_t sum = std::uint64_t{counter} + std::min<std::uint64_t>(amount, kMaxCount);
    counter = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, kMaxCount));
}

boost::asio::awaitable<void> wait_ms(std::uint64_t ms) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    // A wait of 200,000,000 ms takes three slices: two of 86,400,000 and one of 27,200,000. Zero
    // starts no wait.
    while (ms > 0) {
        const std::uint64_t slice = std::min(ms, kMaxTimerSliceMs);
        timer.expires_after(std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(slice)));
        co_await timer.async_wait(boost::asio::use_awaitable);
        ms -= slice;
    }
}

std::uint64_t elapsed_ms(Clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return elapsed < 0 ? 0 : static_cast<std::uint64_t>(elapsed);
}

}  // namespace

std::vector<model::RequestWithFolders> prepare_run_state(
    const model::Project& project, const std::optional<std::vector<text::Uuid>>& request_ids) {
    std::vector<model::RequestWithFolders> requests = model::collect_project_requests(project);
    if (!request_ids) return requests;
    std::vector<text::Uuid> chosen = *request_ids;
    // The binary search needs sorted ids, so a copy is sorted. Erasing keeps the remaining
    // requests in order, and an id that matches none has no effect.
    std::sort(chosen.begin(), chosen.end());
    std::erase_if(requests, [&](const model::RequestWithFolders& entry) {
        return !std::binary_search(chosen.begin(), chosen.end(), entry.request->id);
    });
    return requests;
}

std::uint32_t iteration_count(const run::RunOptions& options) {
    if (options.iterations != 0) return options.iterations;
    // The row count is capped before it is narrowed: 2^32 rows would otherwise become 0 and run
    // once. Three rows give 3 iterations, no rows give 1.
    const std::size_t rows = std::min<std::size_t>(options.data.size(), kMaxCount);
    return std::max<std::uint32_t>(static_cast<std::uint32_t>(rows), 1);
}

run::DataRow iteration_data_row(const std::vector<run::DataRow>& rows, std::uint64_t index) {
    if (rows.empty()) return {};
    // With 2 rows and 5 iterations, indexes 0 and 1 take their own row and 2 to 4 repeat the
    // second.
    return index < rows.size() ? rows[index] : rows.back();
}

void count_run_summary(run::RunSummary& summary, const run::RequestRun& run) {
    add_saturating(summary.total_requests, 1);
    add_saturating(summary.total_tests, run.tests.size());
    const auto failed_tests =
        std::count_if(run.tests.begin(), run.tests.end(), [](const run::TestResult& t) { return !t.passed; });
    add_saturating(summary.failed_tests, static_cast<std::uint64_t>(failed_tests));
    // A request adds at most one here however much went wrong: three tests with two failures plus
    // an error count as 3 tests, 2 failed tests and 1 failed request.
    if (run.error || failed_tests > 0 || run.pre_script_error || run.test_script_error)
        add_saturating(summary.failed_requests, 1);
}

boost::asio::awaitable<ProjectRunResult> execute_project_run(const variables::RunContext& context,
                                                             const run::RunOptions& options,
                                                             const http::HttpExecutor& executor,
                                                             const RunEventSink& emit) {
    co_return co_await execute_project_run(context, options, executor, emit, sandbox_script_runner());
}

boost::asio::awaitable<ProjectRunResult> execute_project_run(const variables::RunContext& context,
                                                             const run::RunOptions& options,
                                                             const http::HttpExecutor& executor,
                                                             const RunEventSink& emit,
                                                             const ScriptRunner& scripts) {
    const Clock::time_point start = Clock::now();
    const std::vector<model::RequestWithFolders> requests =
        prepare_run_state(context.project, options.request_ids);
    ProjectRunResult result{{}, variables::build_variable_scopes(context)};
    // From the context as loaded: values scripts set later are not secrets.
    const SecretList secrets = collect_secret_values(context);
    const std::uint32_t iterations = iteration_count(options);
    bool first_request = true;

    // 64-bit: the last iteration may be 2^32 - 1.
    for (std::uint64_t i = 0; i < iterations; ++i) {
        const auto iteration = static_cast<std::uint32_t>(i);
        run::DataRow row = iteration_data_row(options.data, i);
        // The row is this iteration's own copy, so moving out of it leaves options.data intact for
        // a later iteration that reuses the same row.
        result.scopes.iteration_data = {std::make_move_iterator(row.begin()),
                                        std::make_move_iterator(row.end())};
        emit(run::IterationStarted{iteration});
        for (const model::RequestWithFolders& entry : requests) {
            // The flag outlives both loops, so the delay also falls between iterations but not
            // before the first request or after the last: 2 iterations of 3 requests wait 5 times.
            if (!first_request && options.delay_ms != 0) co_await wait_ms(options.delay_ms);
            first_request = false;
            run::RequestRun record = co_await execute_request_pipeline(context, entry.folders, *entry.request,
                                                                       result.scopes, executor, scripts);
            // A run goes on on the runtime, not on the I/O thread the
            // exchange may have left it on: its events and next requests
            // would hold every other exchange up.
            co_await async::back_on_executor();
            count_run_summary(result.summary, record);
            // Masking must come before the record is moved into the event, and it changes only the
            // record: the scopes keep the real values that later requests need.
            mask_secrets(record, secrets);
            emit(run::RequestFinished{iteration, std::move(record)});
        }
    }
    result.summary.duration_ms = elapsed_ms(start);
    emit(run::RunFinished{result.summary});
    co_return result;
}

}  // namespace quorvane::runner
