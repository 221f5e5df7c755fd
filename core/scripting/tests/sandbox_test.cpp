#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/scripting/tests/step_fixture.h"

namespace quorvane::scripting {
namespace {

using testing::Step;
using testing::StepRun;

constexpr char kOutOfMemoryHint[] = " (this can also mean the script ran out of memory)";

// Runs the step on a thread of its own, so that a step that never ends
// fails the test instead of hanging the binary.
std::future<StepRun> run_apart(const Step& step) {
    auto answer = std::make_shared<std::promise<StepRun>>();
    auto ended = answer->get_future();
    std::thread([step, answer] { answer->set_value(step.run()); }).detach();
    return ended;
}

TEST(Sandbox, ScriptOutcomes) {
    struct Case {
        std::string script;
        std::optional<std::string> error;
        std::vector<run::ConsoleLine> console;
    };
    const Case cases[] = {
        {R"(console.log("a", 1, {b:2}, undefined))", std::nullopt, {{"log", "a 1 {\"b\":2} undefined"}}},
        {R"(console.error(new TypeError("x")); console.warn(); console.info("i"))",
         std::nullopt,
         {{"error", "TypeError: x"}, {"warn", ""}, {"info", "i"}}},
        {R"(const o = {}; o.o = o; console.log(null, NaN, new Date(0), [1, "2"], () => 1, Symbol("s"), 10n, o))",
         std::nullopt,
         {{"log", "null null \"1970-01-01T00:00:00.000Z\" [1,\"2\"] () => 1 Symbol(s) 10 [object Object]"}}},
        {"throw null", std::string("Script threw null") + kOutOfMemoryHint, {}},
        {"throw undefined", std::string("Script threw undefined") + kOutOfMemoryHint, {}},
        {R"(throw new TypeError("x"))", "TypeError: x", {}},
        {R"(throw "plain text")", "plain text", {}},
        {"throw 42", "42", {}},
        {"throw {}", "[object Object]", {}},
        {R"(throw {message: 5, name: "N"})", "[object Object]", {}},
        {R"(throw {message: "m", name: "N"})", "N: m", {}},
        {R"(const e = new Error("m"); e.name = ""; throw e)", "m", {}},
        {"let = ;", "SyntaxError: unexpected token in expression: ';'", {}},
        {R"(await null; console.log("after await"); return; throw 1)",
         std::nullopt,
         {{"log", "after await"}}},
        {R"(await Promise.reject(new RangeError("r")))", "RangeError: r", {}},
        // A rejection nobody awaits is no failure of the step.
        {R"(Promise.reject(new Error("late")); console.log("done"))", std::nullopt, {{"log", "done"}}},
        {R"(var v = 1; function f() {} console.log(typeof globalThis.v, typeof globalThis.f))",
         std::nullopt,
         {{"log", "undefined undefined"}}},
        {R"(console.log([typeof __qor_phase, typeof __qor_request_json, typeof __qor_response_json,
             typeof __qor_console, typeof __qor_send, typeof __qor_test, typeof __qor_var_get,
             typeof __qor_var_set, typeof __qor_var_unset, typeof __qor_var_has].join()))",
         std::nullopt,
         {{"log",
           "undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined,"
           "undefined"}}},
        {R"(console.log(typeof chai, typeof console, typeof qor, chai.version, Object.keys(console).join()))",
         std::nullopt,
         {{"log", "object object object 4.3.8 log,info,warn,error"}}},
        {"chai.expect(1).to.equal(2)", "AssertionError: expected 1 to equal 2", {}},
        {R"(qor.iterationData.set("a", "b"))", "TypeError: not a function", {}},
        {"qor.sendRequest(null)", "TypeError: cannot read property 'header' of null", {}},
        {"qor.response.code", "TypeError: cannot read property 'code' of undefined", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = Step{c.script}.run();
        EXPECT_EQ(run.outcome.error, c.error);
        EXPECT_EQ(run.outcome.console, c.console);
        EXPECT_FALSE(run.outcome.timed_out);
    }
}

TEST(Sandbox, BlankScriptsDoNothing) {
    Step step{" \t\r\n\u00a0\u2028\u3000"};
    step.scopes.environment = {{"k", "v"}};
    auto run = step.run();
    EXPECT_EQ(run.outcome, ScriptOutcome{});
    EXPECT_EQ(run.request, step.request);
    EXPECT_EQ(run.scopes, step.scopes);
}

bool script_thread_running() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "qor-script") return true;
    }
    return false;
}

TEST(Sandbox, RunsOnAThreadOfItsOwn) {
    Step step{"await new Promise(() => {})"};
    step.limits.time_limit_ms = 100;
    auto pending = std::async(std::launch::async, [&] { return step.run(); });
    // Looked for as long as the step runs, however long a busy machine
    // takes to get to the looking.
    bool seen = false;
    while (!seen && pending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        seen = script_thread_running();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(pending.get().outcome.timed_out);
}

// Script threads are reused: each step still starts from a fresh engine,
// made ahead by a pool thread or by the step itself, one step after another
// and many at once (more than there are threads waiting).
TEST(Sandbox, NothingOfAStepReachesTheNext) {
    const std::string scripts[] = {
        // Steps that leave the library alone.
        R"(console.log(typeof leftOver, Object.prototype.polluted, typeof qor.leftOver);
           globalThis.leftOver = 1; Object.prototype.polluted = "yes"; qor.leftOver = 1;)",
        // Steps that change it.
        R"(console.log(typeof leftOver, Object.prototype.polluted, typeof chai.leftOver);
           globalThis.leftOver = 1; Object.prototype.polluted = "yes"; chai.leftOver = 1;
           chai.expect(1).to.equal(1);)",
    };
    auto check = [](const StepRun& run) {
        EXPECT_EQ(run.outcome.error, std::nullopt);
        EXPECT_EQ(run.log(), "undefined undefined undefined");
    };
    for (int round = 0; round < 6; ++round) {
        for (const std::string& script : scripts) {
            SCOPED_TRACE(script);
            check(Step{script}.run());
        }
    }
    std::vector<std::future<StepRun>> at_once;
    for (int i = 0; i < 12; ++i) {
        at_once.push_back(std::async(std::launch::async, [&scripts, i] { return Step{scripts[i % 2]}.run(); }));
    }
    for (auto& run : at_once)
        check(run.get());
}

TEST(Sandbox, RunawayScriptsEndAtTheDeadline) {
    const std::string cases[] = {
        "for (;;) {}",
        // The interrupt cannot be caught.
        R"(try { for (;;) {} } catch (e) { console.log("caught") } console.log("after"))",
        R"(/^(a+)+$/.test("aaaaaaaaaaaaaaaaaaaaaaaaaa!"))",
        // Waiting for nothing ends at the hard stop, one second later.
        "await new Promise(() => {})",
        // Finishing normally but late is a time-out too.
        "const end = Date.now() + 150; while (Date.now() < end) {} await null",
    };
    for (const std::string& script : cases) {
        SCOPED_TRACE(script);
        Step step{script};
        step.limits.time_limit_ms = script.find("Date.now") != std::string::npos ? 100 : 200;
        auto run = step.run();
        EXPECT_EQ(run.outcome.error,
                  "Script timed out after " + std::to_string(step.limits.time_limit_ms) + " ms");
        EXPECT_TRUE(run.outcome.timed_out);
        EXPECT_TRUE(run.outcome.console.empty());
    }
}

// A step that only ever queues promise jobs never waits for anything, so
// neither its own end nor a host event can stop it: the time limit must, in
// either phase, by the hard stop at the latest.
TEST(Sandbox, JobsQueuedWithoutEndStopAtTheTimeLimit) {
    const std::string scripts[] = {
        "function f() { Promise.resolve().then(f); } f();",
        "await null; function f() { Promise.resolve().then(f); } f();",
        "qor.test('t', () => { function f() { Promise.resolve().then(f); } f(); });",
    };
    for (const ScriptPhase phase : {ScriptPhase::PreRequest, ScriptPhase::Test}) {
        for (const std::string& script : scripts) {
            SCOPED_TRACE(std::string(phase_name(phase)) + ": " + script);
            Step step{script, phase};
            if (phase == ScriptPhase::Test) step.response = run::HttpResponse{};
            step.limits.time_limit_ms = 200;
            auto ended = run_apart(step);
            ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready)
                << "the step never ended";
            const StepRun run = ended.get();
            EXPECT_EQ(run.outcome.error, "Script timed out after 200 ms");
            EXPECT_TRUE(run.outcome.timed_out);
            EXPECT_EQ(run.request, step.request);
        }
    }
}

// The deadline stops a script whatever it does meanwhile: with its heap at
// the memory limit, so that the engine's errors cannot be allocated (the
// released engine recurses on them until the stack overflows, with a native
// function as the current frame), or inside the promise constructor or an
// async function, which turn the uncatchable interruption into a rejection
// and let their caller run on.
TEST(Sandbox, TheDeadlineEndsAStepAtItsMemoryLimitOrInsideAPromise) {
    const std::string fill = "let l = null; const f = () => { try { l = {n: l}; } catch (e) {} }; ";
    const std::string scripts[] = {
        fill + "const a = new Array(1000).fill(0); for (;;) { try { a.forEach(f); } catch (e) {} }",
        fill + "for (;;) { try { new Promise(f); } catch (e) {} }",
        fill + "async function g() { for (;;) f(); } for (;;) { try { g(); } catch (e) {} }",
        "async function g() { for (;;) {} } for (;;) g();",
        "for (;;) new Promise(() => { for (;;) {} });",
    };
    std::vector<std::pair<std::string, std::future<StepRun>>> runs;
    for (const ScriptPhase phase : {ScriptPhase::PreRequest, ScriptPhase::Test}) {
        for (const std::string& script : scripts) {
            Step step{script, phase};
            if (phase == ScriptPhase::Test) step.response = run::HttpResponse{};
            // Little enough that the heap is full long before the deadline.
            step.limits = {1000, 16 * 1024 * 1024};
            runs.emplace_back(std::string(phase_name(phase)) + ": " + script, run_apart(step));
        }
    }
    for (auto& [name, ended] : runs) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the step never ended";
        const StepRun run = ended.get();
        EXPECT_EQ(run.outcome.error, "Script timed out after 1000 ms");
        EXPECT_TRUE(run.outcome.timed_out);
    }
    EXPECT_EQ(Step{"console.log(1)"}.run().log(), "1");
}

TEST(Sandbox, TimedOutPreRequestKeepsVariablesAndLogsButNotTheRequest) {
    Step step{R"(qor.environment.set("k", "v"); console.log("before"); qor.test("t", () => {});
                 qor.request.url = "x"; for (;;) {})"};
    // Long enough that a loaded machine still reaches the loop in time.
    step.limits.time_limit_ms = 1000;
    auto run = step.run();
    EXPECT_EQ(run.outcome.error, "Script timed out after 1000 ms");
    EXPECT_TRUE(run.outcome.timed_out);
    EXPECT_EQ(run.scopes.environment, (VariableMap{{"k", "v"}}));
    EXPECT_EQ(run.request.url, step.request.url);
    EXPECT_EQ(run.outcome.console, (std::vector<run::ConsoleLine>{{"log", "before"}}));
    ASSERT_EQ(run.outcome.tests.size(), 1u);
    EXPECT_TRUE(run.outcome.tests[0].passed);
}

TEST(Sandbox, EngineLimitsBecomeErrorsNotCrashes) {
    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"let a = []; for (let i = 0; i < 200000; i++) a = [a]; JSON.stringify(a)",
         "InternalError: stack overflow"},
        {"let p = {}; for (let i = 0; i < 200000; i++) p = new Proxy(p, {}); p.x",
         "InternalError: stack overflow"},
        {"function f() { return f() + 1 } f()", "InternalError: stack overflow"},
        {"const a = []; for (;;) a.push(new Array(1e5).fill(1))", "InternalError: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Step step{c.script};
        auto run = step.run();
        EXPECT_EQ(run.outcome.error, c.error);
        EXPECT_FALSE(run.outcome.timed_out);
    }
    // The next step of the process runs normally.
    EXPECT_EQ(Step{"console.log(1)"}.run().log(), "1");
}

// Console lines, test results and variables live outside the engine, so its
// memory limit bounds them together instead.
TEST(Sandbox, WhatAStepHandsBackIsBoundedByItsMemoryLimit) {
    const std::uint64_t limit = 64 * 1024 * 1024;
    const std::string kept = "a script hands back at most 67108864 bytes of console lines, test results and variables";
    const std::string mib = "const s = 'x'.repeat(1 << 20); ";
    struct Case {
        std::string script;
        std::optional<std::string> error;
        std::size_t console, tests, variables;
    };
    const Case cases[] = {
        // 1 GiB written: 63 lines of 1 MiB fit, then one line says the rest was dropped.
        {mib + "for (let i = 0; i < 1024; i++) console.log(s);", std::nullopt, 64, 0, 0},
        {mib + "for (let i = 0; i < 100; i++) qor.test(s, () => {});", std::nullopt, 0, 64, 0},
        // 3,000 variables of 1 MiB: the write that would pass the limit throws.
        {mib + "for (let i = 0; i < 3000; i++) qor.environment.set('v' + i, s);",
         "RangeError: variable not set: " + kept, 0, 0, 63},
        // A replaced value costs what it grows by; an unset one gives its room back.
        {mib + "for (let i = 0; i < 300; i++) qor.environment.set('v', s + i);", std::nullopt, 0, 0, 1},
        {mib + "for (let i = 0; i < 300; i++) { qor.environment.set('v', s); qor.environment.unset('v'); }",
         std::nullopt, 0, 0, 0},
        // The budget is shared: a full console leaves no room for variables.
        {mib + "for (let i = 0; i < 100; i++) console.log(s); qor.environment.set('v', s);",
         "RangeError: variable not set: " + kept, 64, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Step step{c.script};
        const testing::StepRun run = step.run();
        EXPECT_EQ(run.outcome.error, c.error);
        EXPECT_FALSE(run.outcome.timed_out);
        ASSERT_EQ(run.outcome.console.size(), c.console);
        ASSERT_EQ(run.outcome.tests.size(), c.tests);
        EXPECT_EQ(run.scopes.environment.size(), c.variables);
        std::uint64_t held = 0;
        for (const auto& line : run.outcome.console)
            held += line.message.size();
        for (const auto& test : run.outcome.tests)
            held += test.name.size();
        for (const auto& [key, value] : run.scopes.environment)
            held += key.size() + value.size();
        EXPECT_LE(held, limit);
        if (c.console > 0) {
            EXPECT_EQ(run.outcome.console.back(),
                      (run::ConsoleLine{"warn", "Further console output was dropped: " + kept}));
        }
        if (c.tests > 0) {
            EXPECT_EQ(run.outcome.tests.back(), (run::TestResult{"Further test results were dropped", false, kept}));
        }
    }
}

// A step starts where the request's earlier steps left off.
TEST(Sandbox, AStepDrawsOnWhatTheRequestsEarlierStepsLeft) {
    const std::uint64_t limit = 64 * 1024 * 1024;
    const std::string kept =
        "a script hands back at most 67108864 bytes of console lines, test results and variables";
    const run::ConsoleLine notice{"warn", "Further console output was dropped: " + kept};
    const run::TestResult dropped{"Further test results were dropped", false, kept};
    struct Case {
        const char* name;
        ScriptOutput earlier;
        std::string script;
        std::vector<run::ConsoleLine> console;
        std::vector<run::TestResult> tests;
        std::optional<std::string> error;
        ScriptOutput after;
    };
    const Case cases[] = {
        {"room for a small line",
         {limit - 100, false, false},
         "console.log('x')",
         {{"log", "x"}},
         {},
         std::nullopt,
         {limit - 100 + 68, false, false}},
        {"not for a larger one",
         {limit - 100, false, false},
         "console.log('x'.repeat(40)); console.log('y')",
         {notice},
         {},
         std::nullopt,
         {limit - 100, true, false}},
        {"a console an earlier step cut stays cut",
         {10, true, false},
         "console.log('x'); qor.test('t', () => {})",
         {},
         {{"t", true, std::nullopt}},
         std::nullopt,
         {10 + 65, true, false}},
        {"and so do its results",
         {10, false, true},
         "qor.test('t', () => {}); qor.test('u', () => {})",
         {},
         {},
         std::nullopt,
         {10, false, true}},
        {"a result past the rest",
         {limit - 10, false, false},
         "qor.test('t', () => {})",
         {},
         {dropped},
         std::nullopt,
         {limit - 10, false, true}},
        // Removing a value the step was given earns it no room.
        {"a variable",
         {limit - 100, false, false},
         "qor.environment.unset('given'); qor.environment.set('v', 'x'.repeat(40))",
         {},
         {},
         "RangeError: variable not set: " + kept,
         {limit - 100, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Step step{c.script};
        step.output = c.earlier;
        step.scopes.environment = {{"given", std::string(1000, 'g')}};
        const StepRun run = step.run();
        EXPECT_EQ(run.outcome.error, c.error);
        EXPECT_EQ(run.outcome.console, c.console);
        EXPECT_EQ(run.outcome.tests, c.tests);
        EXPECT_EQ(run.output, c.after);
    }
}

// A string cut inside a surrogate pair leaves the engine with U+FFFD in
// place of the half, wherever it goes: console lines, test names and
// failures, variable names and values, the request read back, the error.
TEST(Sandbox, TextsLeaveTheEngineAsUtf8) {
    const std::string half = "caf\xC3\xA9 \xEF\xBF\xBD";
    Step pre{R"(const half = qor.request.url.slice(0, 6);
                console.log(half);
                qor.test(half, () => { throw new Error(half); });
                qor.environment.set(half, half);
                qor.request.url = half;
                qor.request.headers.add({key: half, value: half});
                qor.request.body = {mode: "raw", raw: half};
                throw new Error(half);)"};
    pre.request.url = "caf\u00e9 \U0001F600 end";
    const StepRun run = pre.run();
    EXPECT_EQ(run.outcome.error, "Error: " + half);
    EXPECT_EQ(run.outcome.console, (std::vector<run::ConsoleLine>{{"log", half}}));
    EXPECT_EQ(run.outcome.tests, (std::vector<run::TestResult>{{half, false, "Error: " + half}}));
    EXPECT_EQ(run.scopes.environment, (VariableMap{{half, half}}));
    EXPECT_EQ(run.request, (run::PreparedRequest{
                               "GET", half, {{"A", "1"}, {half, half}}, run::BytesBody{half, std::nullopt}}));

    run::HttpResponse response;
    response.body = "caf\u00e9 \U0001F600 end";
    const Step keep{"qor.globals.set('preview', qor.response.text().slice(0, 6));", ScriptPhase::Test,
                    response};
    const StepRun test = keep.run();
    EXPECT_EQ(test.outcome.error, std::nullopt);
    EXPECT_EQ(test.scopes.globals, (VariableMap{{"preview", half}}));
}

TEST(Sandbox, PreRequestReadBack) {
    struct Case {
        std::string script;
        std::optional<std::string> error;
        run::PreparedRequest request;
    };
    const run::PreparedRequest unchanged = testing::sample_request();
    const Case cases[] = {
        {R"(qor.request.url = "x"; qor.request.method = "post"; qor.request.headers.add({key: "B", value: 2});
            throw new Error("after"))",
         "Error: after",
         {"POST", "x", {{"A", "1"}, {"B", "2"}}, run::NoneBody{}}},
        {R"(qor.request.body = {mode: "raw", raw: "{}", contentType: "application/json"})",
         std::nullopt,
         {"GET", unchanged.url, unchanged.headers, run::BytesBody{"{}", "application/json"}}},
        {R"(qor.request.body = "nope")",
         "qor.request could not be applied: invalid type: string \"nope\", expected internally tagged enum "
         "JsBody "
         "at line 1 column 98",
         unchanged},
        {R"(qor.request.body = 5; throw new Error("first"))", "Error: first", unchanged},
        {R"(qor.request = {url: "z"}; qor.request.headers = null)", std::nullopt, unchanged},
        {"qor.request.url = 'changed'; let = ;", "SyntaxError: unexpected token in expression: ';'",
         unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = Step{c.script}.run();
        EXPECT_EQ(run.outcome.error, c.error);
        EXPECT_EQ(run.request, c.request);
    }
}

TEST(Sandbox, TestPhaseNeverChangesTheRequest) {
    Step step{R"(qor.request.url = "x"; qor.globals.set("g", 1); console.log(typeof qor.request.headers.add,
                 typeof qor.request.headers.upsert, typeof qor.request.headers.remove, qor.request.headers.get("a")))",
              ScriptPhase::Test, run::HttpResponse{}};
    auto run = step.run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    EXPECT_EQ(run.log(), "undefined undefined undefined 1");
    EXPECT_EQ(run.request, step.request);
    EXPECT_EQ(run.scopes.globals, (VariableMap{{"g", "1"}}));
    // A test step given no response sees none.
    auto bare = Step("console.log(typeof qor.response)", ScriptPhase::Test).run();
    EXPECT_EQ(bare.outcome.error, std::nullopt);
    EXPECT_EQ(bare.log(), "undefined");
}

}  // namespace
}  // namespace quorvane::scripting
