/*
 * Runs whole projects against a loopback server and checks the events emitted, the requests that
 * arrived and the final summary with its scopes. The fixture collects events through a sink, and
 * its helpers turn them into short names or pick out one finished request. The tests on it cover
 * data rows, delays, failures, masking and two runs going on at the same time. The ProjectRunSteps
 * tests need no server: they call the pure steps directly, namely selecting requests, counting
 * iterations, choosing a data row and adding a record to the summary.
 */
#include "core/runner/project_run.h"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "core/runner/tests/pipeline_fixture.h"
#include "tools/test_server/reserved_port.h"

namespace quorvane::runner {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;
using test_server::TestRequest;
using test_server::TestResponse;

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

class ProjectRun : public LoopbackTest {
  protected:
    // Blocks until the run has its result, so the local sink outlives the calls made to it. Events
    // are appended and not cleared, so a second call within one test would add to the first run's
    // list and shift the indexes finished_run uses.
    ProjectRunResult run(const variables::RunContext& context, const run::RunOptions& options) {
        RunEventSink sink = [this](run::RunEvent event) { events_.push_back(std::move(event)); };
        return run_task(execute_project_run(context, options, executor_, sink));
    }

    // "i0", "r:<name>@0", ..., "finished" for the events seen.
    std::vector<std::string> event_names() const {
        // Whatever is neither an iteration start nor a finished request is named "finished", so a
        // new kind of event would also appear under that name.
        std::vector<std::string> names;
        for (const run::RunEvent& event : events_) {
            if (const auto* started = std::get_if<run::IterationStarted>(&event)) {
                names.push_back("i" + std::to_string(started->iteration));
            } else if (const auto* finished = std::get_if<run::RequestFinished>(&event)) {
                names.push_back("r:" + finished->run.request_name + "@" +
                                std::to_string(finished->iteration));
            } else {
                names.push_back("finished");
            }
        }
        return names;
    }
    // Here n counts finished requests from zero across all iterations; other events do not advance
    // it, because seen++ is evaluated only when the cast succeeds. With two requests per
    // iteration, index 2 is the first request of the second iteration. The reference points into
    // events_ and is good only until that vector changes.
    const run::RequestRun& finished_run(std::size_t n) const {
        std::size_t seen = 0;
        for (const run::RunEvent& event : events_) {
            if (const auto* finished = std::get_if<run::RequestFinished>(&event); finished && seen++ == n)
                return finished->run;
        }
        throw std::out_of_range("no such requestFinished event");
    }

    std::vector<run::RunEvent> events_;
};

TEST_F(ProjectRun, IteratesOverDataRowsWithADelayBeforeEveryRequestButTheFirst) {
    // Both route handlers append to the same vector, so they share this lock.
    std::mutex mutex;
    std::vector<Clock::time_point> arrivals;
    server_.route("/one", [&](const TestRequest&) {
        std::lock_guard lock(mutex);
        arrivals.push_back(Clock::now());
        return TestResponse{};
    });
    server_.route("/two", [&](const TestRequest&) {
        std::lock_guard lock(mutex);
        arrivals.push_back(Clock::now());
        return TestResponse{};
    });
    auto context = context_of(
        {item(request("one", url("/one?row={{row}}"))), item(request("two", url("/two?row={{row}}")))});
    run::RunOptions options;
    // Zero leaves the number of iterations to the data: three rows give three iterations. Any
    // other value would take precedence over the row count.
    options.iterations = 0;
    options.data = {{{"row", "a"}}, {{"row", "b"}}, {{"row", "c"}}};
    options.delay_ms = 100;

    ProjectRunResult result = run(context, options);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"i0", "r:one@0", "r:two@0", "i1", "r:one@1", "r:two@1",
                                                       "i2", "r:one@2", "r:two@2", "finished"}));
    std::vector<std::string> targets;
    for (const TestRequest& r : server_.requests())
        targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/one?row=a", "/two?row=a", "/one?row=b", "/two?row=b",
                                                 "/one?row=c", "/two?row=c"}));
    ASSERT_EQ(arrivals.size(), 6u);
    // Starts at 1 to compare each arrival with the one before. Six requests have five gaps, and
    // these include the steps from one iteration to the next, such as /two?row=a to /one?row=b.
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(100));
    }
    EXPECT_EQ(result.summary.total_requests, 6u);
    EXPECT_EQ(result.summary.failed_requests, 0u);
    // Five gaps of 100 ms make 500. There is no upper bound, so a slow machine does not fail the
    // test.
    EXPECT_GE(result.summary.duration_ms, 500u);
    EXPECT_EQ(std::get<run::RunFinished>(events_.back()).summary, result.summary);
    // The scopes returned are those at the end of the run, so they still hold the last row.
    EXPECT_EQ(result.scopes.iteration_data, (variables::VariableMap{{"row", "c"}}));
}

TEST_F(ProjectRun, AnEmptySelectionRunsNothingButReportsEveryIteration) {
    auto context = context_of({item(request("one", url("/one")))});
    run::RunOptions options;
    // An empty list selects nothing, whereas leaving request_ids unset selects every request.
    options.request_ids = std::vector<text::Uuid>{};
    options.iterations = 3;
    // Long enough to show up: a single wait in any of the three iterations would push the duration
    // past the bound checked below.
    options.delay_ms = 1000;

    ProjectRunResult result = run(context, options);
    EXPECT_EQ(event_names(), (std::vector<std::string>{"i0", "i1", "i2", "finished"}));
    EXPECT_EQ(result.summary.total_requests, 0u);
    EXPECT_EQ(result.summary.total_tests, 0u);
    EXPECT_LT(result.summary.duration_ms, 1000u);  // no delay without a request
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ProjectRun, ARequestFailsOnErrorsTestsAndScriptsNeverOnItsStatus) {
    server_.route("/500", [](const TestRequest&) {
        TestResponse response;
        response.status = 500;
        return response;
    });
    // Stays alive until the test ends, so the port is held for the whole run.
    const test_server::ReservedPort reserved;
    const std::string closed = "http://127.0.0.1:" + std::to_string(reserved.port()) + "/x";
    auto context = context_of({
        item(request("500 passing", url("/500"),
                     scripts("", "qor.test('500', () => qor.expect(qor.response.code).to.eql(500))"))),
        item(request("failing test", url("/ok"),
                     scripts("", "qor.test('no', () => qor.expect(1).to.eql(2))"))),
        item(request("pre error", url("/ok"), scripts("throw new Error('x')"))),
        item(request("unreachable", closed, scripts("", "qor.test('never', () => {})"))),
    });
    ProjectRunResult result = run(context, {});
    EXPECT_EQ(result.summary.total_requests, 4u);
    // The failing test, the pre-request error and the unreachable host make three; the 500
    // response does not count, since its own test passes. The test total stays at 2 because the
    // script of the unreachable request does not run: 'never' is not recorded.
    EXPECT_EQ(result.summary.failed_requests, 3u);
    EXPECT_EQ(result.summary.total_tests, 2u);
    EXPECT_EQ(result.summary.failed_tests, 1u);
    EXPECT_EQ(finished_run(0).response->status, 500);
}

TEST_F(ProjectRun, ARequestWhoseVariablesPassTheLimitIsRecordedAndTheRunGoesOn) {
    // 20^5 copies of 100 bytes: a 320 MB body, had it been built.
    auto laughs = request("laughs", url("/laughs"));
    laughs.body = model::Body{model::Body::Raw{"{{a0}}", model::BodyLanguage::text}};
    auto context = context_of({item(laughs), item(request("after", url("/after")))});
    // The full text would be about 19 times the 16 MiB limit, so substitution has to give up on
    // the way and not measure the finished body.
    context.project.variables = multiplying_variables(20);
    ProjectRunResult result = run(context, {});
    EXPECT_EQ(event_names(), (std::vector<std::string>{"i0", "r:laughs@0", "r:after@0", "finished"}));
    EXPECT_EQ(finished_run(0).error,
              "variables insert more than the limit of 16 MiB into the request (stopped at the body)");
    EXPECT_FALSE(finished_run(0).response.has_value());
    ASSERT_TRUE(finished_run(1).response.has_value());
    EXPECT_EQ(finished_run(1).response->status, 200);
    EXPECT_EQ(result.summary.failed_requests, 1u);
    // The refused request never reaches the server: the one arrival is the request after it, which
    // shows that the error ends that request and not the run.
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/after");
}

TEST_F(ProjectRun, ScriptValuesCarryAcrossRequestsAndIterations) {
    // The fallback separates "not set yet" from a number. The first request logs before it is sent
    // and raises n in its test script, so its own log shows the value from before the raise.
    const std::string log_n = "console.log(qor.variables.get('n') || 'none')";
    auto context = context_of({
        item(request(
            "first", url("/1"),
            scripts(log_n, "qor.variables.set('n', String(Number(qor.variables.get('n') || 0) + 1))"))),
        item(request("second", url("/2"), scripts(log_n))),
    });
    run::RunOptions options;
    options.iterations = 2;
    ProjectRunResult result = run(context, options);
    // Iteration 0: the first request logs none and sets n to 1, and the second logs 1. Iteration
    // 1: the first logs 1 and sets n to 2, and the second logs 2. A scope reset between iterations
    // would make the third entry none again.
    std::vector<std::string> logged;
    for (std::size_t i = 0; i < 4; ++i)
        logged.push_back(finished_run(i).console.at(0).message);
    EXPECT_EQ(logged, (std::vector<std::string>{"none", "1", "1", "2"}));
    EXPECT_EQ(result.scopes.local, (variables::VariableMap{{"n", "2"}}));
}

TEST_F(ProjectRun, FinishedRunsAreMaskedBeforeTheyAreEmitted) {
    auto context = context_of({item(request("secret", url("/p/{{token}}")))});
    // Needed before the next line, which reaches through the environment to set its variables.
    context.environment = model::Environment{};
    context.environment->variables = {variable("token", "s3cret-value", true)};
    run(context, {});
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/p/s3cret-value");
    // The server received the real value, so masking touches the emitted record and not the
    // request itself. The mask is six bullets for a value of twelve characters, so it does not
    // give away the length.
    EXPECT_EQ(finished_run(0).prepared.url, url("/p/\u2022\u2022\u2022\u2022\u2022\u2022"));
}

TEST_F(ProjectRun, RunsStartedTogetherKeepTheirOwnScopes) {
    // Each run logs the value its own first request set; shared scopes
    // would let one run see the other's. Every request has both steps, so
    // each one hands the run to a script thread and back twice.
    const std::string test = "qor.test('t', () => qor.expect(1).to.eql(1));";
    auto context_for = [&](const std::string& mine) {
        return context_of({
            item(request("set", url("/set"), scripts("qor.variables.set('who', '" + mine + "')", test))),
            item(request("read", url("/read"), scripts("console.log(qor.variables.get('who'))", test))),
        });
    };
    const variables::RunContext first = context_for("first"), second = context_for("second");
    run::RunOptions options;
    options.iterations = 25;
    // One vector and one sink per run, so the two runs do not write to the same list while the
    // pool executes them.
    std::vector<run::RunEvent> first_events, second_events;
    RunEventSink first_sink = [&](run::RunEvent e) { first_events.push_back(std::move(e)); };
    RunEventSink second_sink = [&](run::RunEvent e) { second_events.push_back(std::move(e)); };
    // Declared after the contexts, options and sinks, and therefore destroyed before them. If a
    // failed assertion leaves the test early, the pool's destructor still stops and joins its
    // threads while the objects they use exist.
    boost::asio::thread_pool pool(4);
    auto a = boost::asio::co_spawn(pool, execute_project_run(first, options, executor_, first_sink),
                                   boost::asio::use_future);
    auto b = boost::asio::co_spawn(pool, execute_project_run(second, options, executor_, second_sink),
                                   boost::asio::use_future);
    // get() waits for the run and rethrows what it threw. Both calls come before the loop because
    // the event vectors may be read only once their runs have ended.
    EXPECT_EQ(a.get().scopes.local, (variables::VariableMap{{"who", "first"}}));
    EXPECT_EQ(b.get().scopes.local, (variables::VariableMap{{"who", "second"}}));
    for (const auto* events : {&first_events, &second_events}) {
        const std::string expected = events == &first_events ? "first" : "second";
        // Each iteration gives one start and two finished requests, and the run adds one closing
        // event: 25 * 3 + 1 = 76.
        ASSERT_EQ(events->size(), 25u * 3 + 1);
        for (const run::RunEvent& event : *events) {
            const auto* finished = std::get_if<run::RequestFinished>(&event);
            if (!finished) continue;
            EXPECT_EQ(finished->run.tests.size(), 1u);
            if (finished->run.request_name == "read") {
                EXPECT_EQ(finished->run.console.at(0).message, expected);
            }
        }
    }
    pool.join();
}

TEST(ProjectRunSteps, SelectionKeepsDocumentOrder) {
    auto r1 = request("r1", ""), r2 = request("r2", ""), r3 = request("r3", ""), r4 = request("r4", "");
    auto context = context_of({item(r1), item(folder("F", {item(r2), item(r3)})), item(r4)});
    struct Case {
        const char* name;
        std::optional<std::vector<text::Uuid>> ids;
        std::vector<std::string> expected;
    };
    // The ids act as a filter over the project tree, not as a playlist: {r4, r1} still runs r1
    // first, and an id listed twice runs once. An unknown id is dropped without an error and does
    // not disturb the others.
    const Case cases[] = {
        {"every request", std::nullopt, {"r1", "F/r2", "F/r3", "r4"}},
        {"none", std::vector<text::Uuid>{}, {}},
        {"listed out of order", std::vector{r4.id, r1.id}, {"r1", "r4"}},
        {"repeated", std::vector{r3.id, r3.id}, {"F/r3"}},
        {"unknown ids ignored", std::vector{text::new_uuid_v7(), r2.id}, {"F/r2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (const model::RequestWithFolders& entry : prepare_run_state(context.project, c.ids)) {
            // Puts the enclosing folders in front, outermost first, so the comparison covers the
            // folder chain as well as the order.
            std::string name;
            for (const model::Folder* f : entry.folders)
                name += f->name + "/";
            names.push_back(name + entry.request->name);
        }
        EXPECT_EQ(names, c.expected);
    }
}

TEST(ProjectRunSteps, IterationCountAndDataRows) {
    struct Case {
        std::uint32_t iterations;
        std::size_t rows;
        std::uint32_t expected;
    };
    // A nonzero count wins even over a longer list of rows, as in {1, 3, 1}. Zero means one
    // iteration per row, but at least one, so {0, 0, 1} still runs once. The largest count comes
    // back unchanged.
    const Case cases[] = {{1, 3, 1}, {0, 3, 3}, {0, 0, 1}, {5, 2, 5}, {kMax, 0, kMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.iterations << " iterations, " << c.rows << " rows");
        run::RunOptions options;
        options.iterations = c.iterations;
        // Only the number of rows matters to iteration_count, so empty ones will do.
        options.data.resize(c.rows);
        EXPECT_EQ(iteration_count(options), c.expected);
    }
    // Once the rows run out the last one is repeated, with no return to the start: iterations 2, 3
    // and 4 all get row 1. Without rows, any index gives an empty row.
    const std::vector<run::DataRow> rows = {{{"k", "0"}}, {{"k", "1"}}};
    std::vector<std::string> seen;
    for (std::uint64_t i = 0; i < 5; ++i)
        seen.push_back(iteration_data_row(rows, i).at("k"));
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "1", "1", "1"}));
    EXPECT_EQ(iteration_data_row({}, kMax), run::DataRow{});
}

TEST(ProjectRunSteps, CountingOneRecord) {
    auto test = [](bool passed) { return run::TestResult{"t", passed, std::nullopt}; };
    struct Case {
        const char* name;
        run::RequestRun run;
        // The values stand for total requests, failed requests, total tests, failed tests and
        // duration, in that order.
        run::RunSummary expected;
    };
    // Starts from a default record, so each case spells out just the field it is about.
    auto with = [](auto change) {
        run::RequestRun r;
        change(r);
        return r;
    };
    // An error, a script error or a failed test marks the request as failed, and it adds one to
    // the failed requests however many tests it holds. A status of 500 alone does not.
    const Case cases[] = {
        {"passing", {}, {1, 0, 0, 0, 0}},
        {"error, no tests", with([](auto& r) { r.error = "x"; }), {1, 1, 0, 0, 0}},
        {"one of three tests failed",
         with([&](auto& r) {
             r.tests = {test(true), test(false), test(true)};
         }),
         {1, 1, 3, 1, 0}},
        {"test script error only", with([](auto& r) { r.test_script_error = "x"; }), {1, 1, 0, 0, 0}},
        {"pre-request script error only", with([](auto& r) { r.pre_script_error = "x"; }), {1, 1, 0, 0, 0}},
        {"500 with passing tests",
         with([&](auto& r) {
             r.response = run::HttpResponse{500, "Internal Server Error", {}, "", 0, 0};
             r.tests = {test(true)};
         }),
         {1, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, because count_run_summary adds to what is already there.
        run::RunSummary summary;
        count_run_summary(summary, c.run);
        EXPECT_EQ(summary, c.expected);
    }
}

TEST(ProjectRunSteps, CountersStopAtTheirMaximum) {
    // The request counters start full and the test counters one short of it. Adding three failed
    // tests to kMax - 1 would wrap a 32-bit counter round to 1; the expected result is kMax, so
    // the sum is capped even when only part of it fits.
    run::RunSummary summary{kMax, kMax, kMax - 1, kMax - 1, 0};
    run::RequestRun failing;
    failing.tests.assign(3, run::TestResult{"t", false, std::nullopt});
    count_run_summary(summary, failing);
    EXPECT_EQ(summary, (run::RunSummary{kMax, kMax, kMax, kMax, 0}));
}

}  // namespace
}  // namespace quorvane::runner
