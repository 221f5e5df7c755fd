#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "core/scripting/script_thread.h"
#include "step_fixture.h"

namespace quorvane::scripting {
namespace {

// Steps that answer at once, awaited from the threads of a pool the way the
// runtime runs requests: the answer may resume the awaiting coroutine on
// another thread before the step's start has returned on this one.
TEST(ScriptThread, StepsAwaitedOnAPoolOfThreadsEachAnswerOnce) {
    constexpr int kCallers = 8;
    constexpr int kStepsEach = 60;
    boost::asio::thread_pool pool(4);
    http::HttpExecutor executor;
    std::atomic<int> answered{0};
    std::vector<std::future<std::string>> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.push_back(boost::asio::co_spawn(
            pool,
            [&, c]() -> boost::asio::awaitable<std::string> {
                for (int i = 0; i < kStepsEach; ++i) {
                    run::PreparedRequest request = testing::sample_request();
                    VariableScopes scopes;
                    ScriptOutput output;
                    const ScriptPhase phase = i % 2 == 0 ? ScriptPhase::PreRequest : ScriptPhase::Test;
                    const std::string script = phase == ScriptPhase::PreRequest
                                                   ? "qor.variables.set('a', '" + std::to_string(c) + "');"
                                                   : "qor.test('t', () => qor.expect(1).to.eql(1));";
                    std::optional<run::HttpResponse> response;
                    if (phase == ScriptPhase::Test) response = run::HttpResponse{};
                    ScriptOutcome outcome =
                        co_await run_script_on_thread(testing::kRoomyLimits, script, request, scopes, output,
                                                      executor, std::move(response), phase);
                    if (outcome.error) co_return *outcome.error;
                    if (phase == ScriptPhase::PreRequest && !(scopes.local == VariableMap{{"a", std::to_string(c)}}))
                        co_return "the step's variables did not come back";
                    if (phase == ScriptPhase::Test && (outcome.tests.size() != 1 || !outcome.tests[0].passed))
                        co_return "the step's test did not come back";
                    ++answered;
                }
                co_return "";
            },
            boost::asio::use_future));
    }
    for (auto& caller : callers)
        EXPECT_EQ(caller.get(), "");
    EXPECT_EQ(answered.load(), kCallers * kStepsEach);
    pool.join();
}

// The owner of the runtime may destroy it as soon as the step's awaiting
// task has ended: the script thread must be done with the caller's executor
// before the answer resumes the task.
TEST(ScriptThread, ARuntimeDestroyedAsSoonAsItsStepAnsweredIsNoLongerTouched) {
    http::HttpExecutor executor;
    for (int round = 0; round < 60; ++round) {
        auto pool = std::make_unique<boost::asio::thread_pool>(1);
        run::PreparedRequest request = testing::sample_request();
        VariableScopes scopes;
        ScriptOutput output;
        auto outcome = boost::asio::co_spawn(
            *pool,
            [&]() -> boost::asio::awaitable<ScriptOutcome> {
                co_return co_await run_script_on_thread(testing::kRoomyLimits, "qor.variables.set('a', 'b');",
                                                        request, scopes, output, executor, std::nullopt,
                                                        ScriptPhase::PreRequest);
            },
            boost::asio::use_future);
        EXPECT_EQ(outcome.get(), ScriptOutcome{});
        pool.reset();
        EXPECT_EQ(scopes.local, (VariableMap{{"a", "b"}}));
    }
}

}  // namespace
}  // namespace quorvane::scripting
