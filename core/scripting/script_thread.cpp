#include "core/scripting/script_thread.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "core/scripting/engine_reserve.h"
#include "core/scripting/sandbox.h"
#include "core/text/unicode.h"

namespace quorvane::scripting {
namespace {

using Clock = std::chrono::steady_clock;

using Delivery = std::function<void(std::optional<ScriptThreadResult>)>;

// What a step's handler receives: the thread's result, or why no thread
// could be started for it.
struct StepAnswer {
    std::optional<ScriptThreadResult> result;
    std::optional<std::string> start_error;
};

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

// Starts the step on a script thread; the reason when none could be started.
std::optional<std::string> start_script_thread(ScriptJob job, Delivery deliver) {
    const bool uses_chai = script_reaches_chai(job.script);
    auto start = std::make_shared<ThreadStart>(ThreadStart{std::move(job), std::move(deliver)});
    return run_on_script_thread(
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
                start->deliver(std::move(result));
            } catch (...) {
            }
            // The caller goes on while this thread frees the engine.
            engine.reset();
        },
        uses_chai);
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
    // So the initiation captures nothing: what it needs comes as arguments
    // (onto its own stack), and a thread that could not be started answers
    // through the handler like any other outcome.
    StepAnswer answer = co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                             void(StepAnswer)>(
        [](auto handler, ScriptJob job, decltype(caller) from) {
            using Handler = decltype(handler);
            auto shared = std::make_shared<Handler>(std::move(handler));
            // The result comes back on the caller's executor, which counts
            // the step as outstanding work until then.
            auto target = boost::asio::prefer(from, boost::asio::execution::outstanding_work.tracked);
            // The script thread keeps its copy of this function until it
            // exits, after the caller may have finished and its pool gone:
            // so the handler moves into the posted work, and the work the
            // executor counts ends with the call, once the post has returned
            // (the caller's context cannot finish while it is waking it).
            auto answer_with = [shared, target](StepAnswer a) mutable {
                auto work = std::move(target);
                auto via = boost::asio::prefer(work, boost::asio::execution::outstanding_work.untracked);
                boost::asio::post(via, [handler = std::move(shared), a = std::move(a)]() mutable {
                    (*handler)(std::move(a));
                });
            };
            Delivery deliver = [answer_with](std::optional<ScriptThreadResult> r) mutable {
                answer_with(StepAnswer{std::move(r), std::nullopt});
            };
            // Only locals from here on: the thread may already have answered.
            if (std::optional<std::string> error = start_script_thread(std::move(job), std::move(deliver)))
                answer_with(StepAnswer{std::nullopt, std::move(error)});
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
    auto promise = std::make_shared<std::promise<std::optional<ScriptThreadResult>>>();
    auto future = promise->get_future();
    auto start_error = start_script_thread(
        make_job(limits, script, request, scopes, output, executor, std::move(response), phase),
        [promise](std::optional<ScriptThreadResult> r) { promise->set_value(std::move(r)); });
    if (start_error) return new_script_outcome("could not start the script thread: " + *start_error);
    return apply_result(future.get(), request, scopes, output, phase);
}

}  // namespace quorvane::scripting
