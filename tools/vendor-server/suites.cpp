/*
 * Builds the answer for a suite and closes runs. An answer joins the stored suite with two derived
 * parts: the next time from its cron text and the state's clock, and its latest run. Both ways of
 * finding that run rely on State::runs being in start order. finish_run completes a record in
 * place and then leaves a notice for the workspace.
 */
#include "suites.h"

#include "schedule.h"

namespace quorvane::vendor_server {

run::RunSummary count_results(const std::vector<StoredResult>& results, std::uint64_t duration_ms) {
    run::RunSummary s;
    s.duration_ms = duration_ms;
    for (const auto& r : results) {
        ++s.total_requests;
        // A request fails by an error or a missing response; the response's status code plays no
        // part. A failed test does not count here: one result without a response and one with
        // three tests, one failing, give 2 requests, 1 failed, 3 tests, 1 failed.
        if (r.run.error || !r.run.response) ++s.failed_requests;
        for (const auto& t : r.run.tests) {
            ++s.total_tests;
            if (!t.passed) ++s.failed_tests;
        }
    }
    return s;
}

SuiteAnswer suite_answer(const State& state, const Suite& suite) {
    const SuiteRunRecord* latest = nullptr;
    // No early exit: the last match is the run that started latest.
    for (const auto& r : state.runs)
        if (r.summary.suite_id == suite.id) latest = &r;
    return suite_answer(state, suite, latest);
}

std::map<text::Uuid, const SuiteRunRecord*> latest_runs(const State& state) {
    std::map<text::Uuid, const SuiteRunRecord*> latest;
    for (const auto& r : state.runs)
        latest[r.summary.suite_id] = &r;
    // The pointers lead into state.runs, so use the map before a run is added.
    return latest;
}

SuiteAnswer suite_answer(const State& state, const Suite& suite, const SuiteRunRecord* latest) {
    SuiteAnswer a{suite.id,     suite.workspace, suite.project,    suite.input,     std::nullopt,
                  std::nullopt, suite.version,   suite.updated_by, suite.updated_at};
    if (suite.input.enabled && suite.input.schedule) {
        auto cron = parse_cron(*suite.input.schedule);
        // A schedule that does not parse leaves next_run_at empty instead of failing the answer.
        if (cron.ok()) {
            auto next = next_times(*cron, state.now(), 1);
            if (!next.empty()) a.next_run_at = next.front();
        }
    }
    if (latest)
        a.last_run = LastRun{latest->summary.id, latest->summary.status, latest->summary.finished_at,
                             latest->summary.summary};
    return a;
}

void finish_run(State& state, SuiteRunRecord& r, RunStatus status, std::vector<StoredResult> results,
                std::optional<run::RunSummary> summary, std::optional<std::string> error) {
    const text::DateTime finished = state.now();
    const std::int64_t ms = text::to_unix_ms(finished) - text::to_unix_ms(r.summary.started_at);
    r.summary.status = status;
    r.summary.finished_at = finished;
    // Counts before results is moved from below. A clock set back before the start would make ms
    // negative and wrap in the cast, so the duration becomes 0. A given summary is taken whole,
    // its duration included.
    r.summary.summary =
        summary ? *summary : count_results(results, ms > 0 ? static_cast<std::uint64_t>(ms) : 0);
    r.summary.error = std::move(error);
    r.summary.notification = NotificationStatus::not_needed;
    r.results = std::move(results);
    if (Workspace* w = state.workspace(r.workspace_id)) state.notify("suiteRun", r.summary.id, *w);
}

}  // namespace quorvane::vendor_server
