#include "core/scripting/script_thread.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/async/post_holding_work.h"
#include "core/scripting/engine_reserve.h"
#include "core/scripting/sandbox.h"
#include "core/text/unicode.h"

namespace quorvane::scripting {
namespace {

using Clock = std::chrono::steady_clock;

// What a step's caller receives: the thread's result (none when the thread
// stopped unexpectedly), or why no thread could be started for it.
struct StepAnswer {
    std::optional<ScriptThreadResult> result;
    std::optional<std::string> start_error;
};

// Called exactly once per step, with its answer.
using Delivery = std::function<void(StepAnswer)>;

struct ThreadStart {
    ScriptJob job;
    Delivery deliver;
};

std::string timed_out_text(const ScriptLimits& limits) {
    return "Script timed out after " + std::to_string(limits.time_limit_ms) + " ms";
}

// start + limit, or none when that instant cannot be represented.
std::optional<Clock::time_point> add_ms(Clock::time_point start, std::uint64_t ms) {
    using namespace std::chrono;
    const auto room = duration_cast<milliseconds>(Clock::time_point::max() - start).count();
    if (room < 0 || ms > static_cast<std::uint64_t>(room)) return std::nullopt;
    return start + milliseconds(static_cast<milliseconds::rep>(ms));
}

ScriptThreadResult timed_run(ScriptJob& job, boost::asio::io_context& io, PreparedEngine* prepared,
                             std::unique_ptr<RetiredEngine>& engine) {
    const Clock::time_point start = Clock::now();
    const std::optional<Clock::time_point> limit_end = add_ms(start, job.limits.time_limit_ms);
    const Clock::time_point deadline = limit_end.value_or(Clock::time_point::max());
    std::optional<Clock::time_point> hard_stop;
    if (job.limits.time_limit_ms <= UINT64_MAX - 1000)
        hard_stop = add_ms(start, job.limits.time_limit_ms + 1000);

    ScriptHostState host;
    host.scopes = std::move(job.scopes);
    host.output_limit = job.limits.memory_limit_bytes;
    host.resume(job.output);
    PhaseResult phase =
        run_script_phase(PhaseInputs{job.limits, job.script, job.request, job.response, job.phase, host,
                                     job.executor, deadline, hard_stop, io, compile_chai_once(), prepared});
    engine = std::move(phase.engine);

    ScriptThreadResult result;
    result.outcome.error =
        phase.abandoned ? std::optional<std::string>(timed_out_text(job.limits)) : std::move(phase.error);
    if (Clock::now() >= deadline) {
        result.outcome.error = timed_out_text(job.limits);
        result.outcome.timed_out = true;
    }
    result.outcome.console = std::move(host.console);
    result.outcome.tests = std::move(host.tests);
    result.scopes = std::move(host.scopes);
    result.output = host.output();
    result.request = !phase.abandoned && phase.request ? std::move(*phase.request) : std::move(job.request);
    return result;
}

// The thread's own event loop, then the timed run on it; the engine is
// left in `engine` for the caller to free when it suits it.
ScriptThreadResult run_script_keeping_engine(ScriptJob job, PreparedEngine* prepared,
                                             std::unique_ptr<RetiredEngine>& engine) {
    std::optional<boost::asio::io_context> io;
    try {
        io.emplace(1);
    } catch (const std::exception& e) {
        return ScriptThreadResult{
            new_script_outcome(std::string("could not start the script runtime: ") + e.what()),
            std::move(job.request), std::move(job.scopes), job.output};
    }
    return timed_run(job, *io, prepared, engine);
}

// Starts the step on a script thread. Every outcome reaches `deliver`, the
// reason no thread could be started among them (then on this thread, before
// the call returns).
void start_script_thread(ScriptJob job, Delivery deliver) {
    auto start = std::make_shared<ThreadStart>(ThreadStart{std::move(job), std::move(deliver)});
    std::optional<std::string> error = run_on_script_thread(
        [start](std::optional<PreparedEngine> prepared) {
            // Nothing may escape the thread: a failure here is the caller's
            // "stopped unexpectedly", never the end of the process.
            std::optional<ScriptThreadResult> result;
            std::unique_ptr<RetiredEngine> engine;
            try {
                result =
                    run_script_keeping_engine(std::move(start->job), prepared ? &*prepared : nullptr, engine);
            } catch (...) {
                result.reset();
            }
            try {
                start->deliver(StepAnswer{std::move(result), std::nullopt});
            } catch (...) {
            }
            // The caller goes on while this thread frees the engine.
            engine.reset();
        });
    // Not started: the body was never run and nothing has answered.
    if (error) start->deliver(StepAnswer{std::nullopt, std::move(error)});
}

ScriptJob make_job(ScriptLimits limits, std::string_view script, const run::PreparedRequest& request,
                   const VariableScopes& scopes, const ScriptOutput& output,
                   const http::HttpExecutor& executor, std::optional<run::HttpResponse> response,
                   ScriptPhase phase) {
    return ScriptJob{limits,   std::string(script), request, scopes, output,
                     executor, std::move(response), phase};
}

ScriptOutcome apply_result(std::optional<ScriptThreadResult> result, run::PreparedRequest& request,
                           VariableScopes& scopes, ScriptOutput& output, ScriptPhase phase) {
    if (!result) return new_script_outcome("the script thread stopped unexpectedly");
    if (phase == ScriptPhase::PreRequest && !result->outcome.timed_out) request = std::move(result->request);
    scopes = std::move(result->scopes);
    output = result->output;
    return std::move(result->outcome);
}

bool is_blank(std::string_view script) {
    return text::trim_unicode_whitespace(script).empty();
}

}  // namespace

ScriptThreadResult run_script_blocking(ScriptJob job) {
    std::unique_ptr<RetiredEngine> engine;
    return run_script_keeping_engine(std::move(job), nullptr, engine);
}

boost::asio::awaitable<ScriptOutcome> run_script_on_thread(ScriptLimits limits, std::string_view script,
                                                           run::PreparedRequest& request,
                                                           VariableScopes& scopes, ScriptOutput& output,
                                                           const http::HttpExecutor& executor,
                                                           std::optional<run::HttpResponse> response,
                                                           ScriptPhase phase) {
    if (is_blank(script)) co_return ScriptOutcome{};
    auto caller = co_await boost::asio::this_coro::executor;
    // Once the step is handed over, its answer may resume this coroutine on
    // another thread of the runtime and free this frame, with the
    // initiation's own frame, before start_script_thread has even returned.
    // So the initiation captures nothing and keeps nothing: what it needs
    // comes as arguments, and the handler and the work counted on the
    // caller's executor move into the one delivery, which hands them on
    // with the answer (post_holding_work: the script thread is done with
    // the caller's executor before the answer can resume anything).
    StepAnswer answer = co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                             void(StepAnswer)>(
        [](auto handler, ScriptJob job, decltype(caller) from) {
            using Handler = decltype(handler);
            auto held = std::make_shared<Handler>(std::move(handler));
            start_script_thread(
                std::move(job), [held = std::move(held), work = boost::asio::make_work_guard(from)](
                                    StepAnswer a) mutable {
                    async::post_holding_work(std::move(work),
                                             [h = std::move(held), a = std::move(a)]() mutable {
                                                 (*h)(std::move(a));
                                             });
                });
        },
        boost::asio::use_awaitable,
        make_job(limits, script, request, scopes, output, executor, std::move(response), phase), caller);
    if (answer.start_error)
        co_return new_script_outcome("could not start the script thread: " + *answer.start_error);
    co_return apply_result(std::move(answer.result), request, scopes, output, phase);
}

ScriptOutcome run_script_and_wait(ScriptLimits limits, std::string_view script, run::PreparedRequest& request,
                                  VariableScopes& scopes, ScriptOutput& output,
                                  const http::HttpExecutor& executor,
                                  std::optional<run::HttpResponse> response, ScriptPhase phase) {
    if (is_blank(script)) return ScriptOutcome{};
    auto promise = std::make_shared<std::promise<StepAnswer>>();
    auto future = promise->get_future();
    start_script_thread(make_job(limits, script, request, scopes, output, executor, std::move(response), phase),
                        [promise](StepAnswer a) { promise->set_value(std::move(a)); });
    StepAnswer answer = future.get();
    if (answer.start_error)
        return new_script_outcome("could not start the script thread: " + *answer.start_error);
    return apply_result(std::move(answer.result), request, scopes, output, phase);
}

}  // namespace quorvane::scripting
