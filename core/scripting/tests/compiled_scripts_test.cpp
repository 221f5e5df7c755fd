/*
 * Checks that the chai library is compiled once, that a failure to compile or evaluate it ends
 * each step tried here, and that scripts see the same library whichever engine they get. The tests
 * call the phase directly, choosing the compilation and, where wanted, an engine prepared
 * beforehand. What a script saw is read from the single console line it logs and from its recorded
 * tests. The last test also sends its scripts through the step fixture.
 */
#include "core/scripting/compiled_scripts.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/io_context.hpp>

#include "core/scripting/engine_reserve.h"
#include "core/scripting/sandbox.h"
#include "core/scripting/tests/step_fixture.h"

namespace quorvane::scripting {
namespace {

// Runs one pre-request phase on the calling thread, without the script thread around it. The phase
// receives references to the locals below and a view of the script, so they have to live until the
// call returns. Without a prepared engine the phase makes its own.
PhaseResult run_phase(const ChaiCompilation& chai, const std::string& script,
                      ScriptHostState* state = nullptr, PreparedEngine* prepared = nullptr) {
    boost::asio::io_context io;
    ScriptHostState own;
    // A caller that wants the console or the tests passes its own state; otherwise they are
    // dropped with the local one.
    ScriptHostState& host = state != nullptr ? *state : own;
    const run::PreparedRequest request = testing::sample_request();
    // Stays empty, as a pre-request step runs before there is a response.
    const std::optional<run::HttpResponse> response;
    const http::HttpExecutor executor;
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now + std::chrono::milliseconds(testing::kRoomyLimits.time_limit_ms);
    return run_script_phase(PhaseInputs{testing::kRoomyLimits, script, request, response,
                                        ScriptPhase::PreRequest, host, executor, deadline,
                                        deadline + std::chrono::seconds(1), io, chai, prepared});
}

using LoggingCase = std::pair<std::string, std::string>;  // script, the one line it logs

// Each script, in an engine made for the step and in one made ahead, logs
// its line, and its tests pass.
void expect_each_logs_in_either_engine(std::span<const LoggingCase> cases) {
    for (const bool made_ahead : {false, true}) {
        for (const auto& [script, log] : cases) {
            SCOPED_TRACE(std::string(made_ahead ? "made ahead: " : "made for the step: ") + script);
            // A new engine for each script: the phase takes the one it is given, and changes such
            // as a deleted global must not reach the next script. It is declared outside the
            // branch so that the pointer passed below stays valid during the run.
            std::optional<PreparedEngine> engine;
            if (made_ahead) {
                engine = prepare_engine(compile_chai_once());
                ASSERT_TRUE(engine.has_value());
            }
            ScriptHostState host;
            PhaseResult result = run_phase(compile_chai_once(), script, &host, engine ? &*engine : nullptr);
            EXPECT_EQ(result.error, std::nullopt);
            // Stops here unless exactly one line was logged, since the next check indexes it.
            ASSERT_EQ(host.console.size(), 1u);
            EXPECT_EQ(host.console[0].message, log);
            for (const auto& test : host.tests)
                EXPECT_TRUE(test.passed) << test.error.value_or("");
        }
    }
}

TEST(Chai, CompilesOnceToBytecode) {
    const ChaiCompilation& compiled = compile_chai_once();
    // The message after << is evaluated only on failure, when the variant does hold the error
    // text; on success that std::get would throw.
    ASSERT_TRUE(std::holds_alternative<ChaiBytecode>(compiled)) << std::get<std::string>(compiled);
    EXPECT_FALSE(std::get<ChaiBytecode>(compiled).empty());
    // The same address means the second call returned the stored compilation and did not build
    // another.
    EXPECT_EQ(&compile_chai_once(), &compiled);
}

TEST(Chai, ACompileFailureFailsEveryStepWithItsText) {
    const ChaiCompilation broken = compile_chai("function (");
    ASSERT_TRUE(std::holds_alternative<std::string>(broken));
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(std::get<std::string>(broken).rfind("SyntaxError: ", 0), 0u) << std::get<std::string>(broken);
    // Neither script uses the library, yet both must fail. The second would also change the
    // request, which makes the missing read-back below meaningful.
    for (const std::string script : {"console.log(1)", "qor.request.url = 'x'"}) {
        SCOPED_TRACE(script);
        PhaseResult result = run_phase(broken, script);
        EXPECT_EQ(result.error, std::get<std::string>(broken));
        // With no request read back, the script thread returns the one the step was given.
        EXPECT_EQ(result.request, std::nullopt);
    }
}

TEST(Chai, ALibraryThatFailsToEvaluateFailsEveryStepWithItsText) {
    // This source is valid, so compiling gives bytecode; the error arises only when the bytecode
    // is evaluated inside the step's engine.
    const ChaiCompilation throwing = compile_chai("throw new Error('no library');");
    ASSERT_TRUE(std::holds_alternative<ChaiBytecode>(throwing));
    for (const std::string script : {"chai", "qor.request.url = 'x'"}) {
        SCOPED_TRACE(script);
        PhaseResult result = run_phase(throwing, script);
        EXPECT_EQ(result.error, "Error: no library");
        EXPECT_EQ(result.request, std::nullopt);
    }
}

// Scripts cannot tell an engine that evaluated the library before the step
// from one that evaluates it as the step starts.
TEST(Chai, SameLibraryHoweverItWasEvaluated) {
    // The first five scripts assemble the name chai from pieces, so it never stands whole in their
    // text; the last writes it out. Setting the global to 5 or deleting it must leave qor.expect
    // working, and qor.expect must be the very function chai.expect is. The descriptor cases
    // require a plain data property, writable, enumerable and configurable, with no getter to give
    // away when the library was evaluated.
    const LoggingCase cases[] = {
        {R"(const n = "ch" + "ai"; console.log(typeof globalThis[n].expect, globalThis[n].version))",
         "function 4.3.8"},
        {R"(const n = "ch" + "ai"; globalThis[n] = 5;
            qor.test("t", () => qor["ex" + "pect"](1)["t" + "o"].equal(1)); console.log(globalThis[n]))",
         "5"},
        {R"(const n = "ch" + "ai"; delete globalThis[n];
            qor.test("t", () => qor["ex" + "pect"](1)["t" + "o"].equal(1)); console.log(n in globalThis))",
         "false"},
        {R"(const e = qor["ex" + "pect"]; console.log(e === globalThis["ch" + "ai"]["ex" + "pect"]))",
         "true"},
        {R"(const n = "ch" + "ai"; globalThis[n];
            const d = Object["getOwnProperty" + "Descr" + "iptor"](globalThis, n);
            console.log([typeof d.value, d.writable, d.enumerable, d.configurable].join()))",
         "object,true,true,true"},
        {R"(chai.expect(1).to.equal(1); const d = Object.getOwnPropertyDescriptor(globalThis, "chai");
            console.log([typeof d.value, d.writable, d.enumerable, d.configurable].join()))",
         "object,true,true,true"},
    };
    expect_each_logs_in_either_engine(cases);
}

// The library is evaluated before any of the script's code, so nothing the
// script changes first can break it, however it reaches the library.
TEST(Chai, TheLibraryIsWhatItWasBeforeTheScriptChangedAnything) {
    // The first script removes built-ins and then reaches for the library. The second reads
    // qor.expect while call, defineProperty and forEach are null, then restores the first two
    // before asserting, so the check is aimed at fetching the function and not at running an
    // assertion without them.
    const LoggingCase cases[] = {
        {R"(Object.prototype.hasOwnProperty = null; Function.prototype.call = null;
            const c = globalThis["c" + "hai"]; console.log(typeof c, c.version))",
         "object 4.3.8"},
        {R"(const call = Function.prototype.call, define = Object.defineProperty;
            Function.prototype.call = null; Object.defineProperty = null; Array.prototype.forEach = null;
            const e = qor["ex" + "pect"];
            Function.prototype.call = call; Object.defineProperty = define;
            e(1)["t" + "o"].equal(1); console.log(typeof e))",
         "function"},
    };
    expect_each_logs_in_either_engine(cases);
    // And the same through a whole step, as the pipeline runs one.
    for (const auto& [script, log] : cases) {
        SCOPED_TRACE(script);
        const testing::StepRun run = testing::Step{script}.run();
        EXPECT_EQ(run.outcome.error, std::nullopt);
        EXPECT_EQ(run.log(), log);
    }
}

}  // namespace
}  // namespace quorvane::scripting
