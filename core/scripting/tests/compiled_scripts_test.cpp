#include "core/scripting/compiled_scripts.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "core/scripting/sandbox.h"
#include "core/scripting/tests/step_fixture.h"

namespace quorvane::scripting {
namespace {

PhaseResult run_phase(const ChaiCompilation& chai, const std::string& script) {
    boost::asio::io_context io;
    ScriptHostState host;
    const run::PreparedRequest request = testing::sample_request();
    const std::optional<run::HttpResponse> response;
    const http::HttpExecutor executor;
    const auto now = std::chrono::steady_clock::now();
    return run_script_phase(PhaseInputs{ScriptLimits{}, script, request, response, ScriptPhase::PreRequest,
                                        host, executor, now + std::chrono::seconds(5),
                                        now + std::chrono::seconds(6), io, chai});
}

TEST(Chai, CompilesOnceToBytecode) {
    const ChaiCompilation& compiled = compile_chai_once();
    ASSERT_TRUE(std::holds_alternative<ChaiBytecode>(compiled)) << std::get<std::string>(compiled);
    EXPECT_FALSE(std::get<ChaiBytecode>(compiled).empty());
    EXPECT_EQ(&compile_chai_once(), &compiled);
}

TEST(Chai, ACompileFailureFailsEveryStepWithItsText) {
    const ChaiCompilation broken = compile_chai("function (");
    ASSERT_TRUE(std::holds_alternative<std::string>(broken));
    EXPECT_EQ(std::get<std::string>(broken).rfind("SyntaxError: ", 0), 0u) << std::get<std::string>(broken);
    for (const std::string script : {"console.log(1)", "qor.request.url = 'x'"}) {
        SCOPED_TRACE(script);
        PhaseResult result = run_phase(broken, script);
        EXPECT_EQ(result.error, std::get<std::string>(broken));
        EXPECT_EQ(result.request, std::nullopt);
    }
}

TEST(Chai, ALibraryThatFailsToEvaluateFailsTheStepThatReachesIt) {
    const ChaiCompilation throwing = compile_chai("throw new Error('no library');");
    ASSERT_TRUE(std::holds_alternative<ChaiBytecode>(throwing));
    EXPECT_EQ(run_phase(throwing, "chai").error, "Error: no library");
    // A step that never reaches it does not pay for it, nor fail by it.
    PhaseResult untouched = run_phase(throwing, "qor.request.url = 'x'");
    EXPECT_EQ(untouched.error, std::nullopt);
    ASSERT_TRUE(untouched.request.has_value());
    EXPECT_EQ(untouched.request->url, "x");
}

}  // namespace
}  // namespace quorvane::scripting
