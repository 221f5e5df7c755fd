#include "core/scripting/sandbox.h"

#include <memory>

#include <boost/asio/executor_work_guard.hpp>

#include "core/scripting/bridge.h"
#include "core/scripting/embedded.h"
#include "core/scripting/engine.h"
#include "core/scripting/engine_arena.h"
#include "core/scripting/host_send.h"

namespace quorvane::scripting {
namespace {

using Clock = std::chrono::steady_clock;

// The engine asks this every so many operations while JavaScript runs.
// Once it has said stop, the engine asks again at every chance and stops
// whatever code runs next (see quickjs.patch): the step's JavaScript is
// over, and nothing is left to wait for.
struct Interrupt {
    Clock::time_point deadline;
    bool fired = false;
};

int interrupt_at_deadline(JSRuntime*, void* opaque) {
    auto& interrupt = *static_cast<Interrupt*>(opaque);
    if (Clock::now() < interrupt.deadline) return 0;
    interrupt.fired = true;
    return 1;
}

// Runs the context's promise jobs and the script thread's host events.
class Driver {
  public:
    Driver(JSRuntime* rt, JSContext* ctx, boost::asio::io_context& io, const SendHost& send,
           std::optional<Clock::time_point> hard_stop, const Interrupt& interrupt)
        : rt_(rt), ctx_(ctx), io_(io), send_(send), hard_stop_(hard_stop), interrupt_(interrupt) {}

    // Until the promise settles; false when the hard stop or the interrupt
    // ended the step. An interrupted promise may never settle: the engine
    // stops the very call that would reject it.
    bool await(JSValueConst promise) {
        for (;;) {
            if (!run_jobs()) return false;
            if (JS_PromiseState(ctx_, promise) != JS_PROMISE_PENDING) return true;
            if (!wait()) return false;
        }
    }

    // Until no job and no host request is left; false at the hard stop or
    // once interrupted.
    bool drain() {
        for (;;) {
            if (!run_jobs()) return false;
            if (io_.poll_one() > 0) continue;
            if (JS_IsJobPending(rt_)) continue;
            if (send_.pending() == 0) return true;
            if (!wait()) return false;
        }
    }

  private:
    // Until no job is left; false once the hard stop has passed or the
    // interrupt has fired (a job would be stopped at its first call). The
    // engine's interrupt is no bound on jobs: it is checked only every so
    // many operations and ends only the job it lands in, which may already
    // have queued the next, so a script whose every job queues another can
    // run past it for good.
    bool run_jobs() {
        for (;;) {
            if (interrupt_.fired || (hard_stop_ && Clock::now() >= *hard_stop_)) return false;
            JSContext* job_ctx = nullptr;
            const int ran = JS_ExecutePendingJob(rt_, &job_ctx);
            if (ran == 0) return true;
            // A job that throws is dropped; it is no error of the step.
            if (ran < 0) JS_FreeValue(job_ctx, JS_GetException(job_ctx));
        }
    }

    // One host event. Nothing but a host event can settle anything now, so
    // with no request in flight this sleeps until the hard stop.
    bool wait() {
        if (io_.poll_one() > 0) return true;
        if (!hard_stop_) {
            io_.run_one();
            return true;
        }
        if (io_.run_one_until(*hard_stop_) > 0) return true;
        return Clock::now() < *hard_stop_;
    }

    JSRuntime* rt_;
    JSContext* ctx_;
    boost::asio::io_context& io_;
    const SendHost& send_;
    std::optional<Clock::time_point> hard_stop_;
    const Interrupt& interrupt_;
};

// Runs the bootstrap: `read` when its bytecode was read ahead (consumed).
JSValue eval_prelude(JSContext* ctx, JsValue& read) {
    if (!read.empty()) return JS_EvalFunction(ctx, read.release());
    const Bytecode& bytecode = compile_prelude_once();
    if (bytecode.empty()) {
        const std::string_view prelude = embedded::prelude_source();
        // The engine reads sources up to a NUL byte, which the embedded text has.
        return JS_Eval(ctx, prelude.data(), prelude.size(), "prelude.js", JS_EVAL_TYPE_GLOBAL);
    }
    JSValue function = JS_ReadObject(ctx, bytecode.data(), bytecode.size(), JS_READ_OBJ_BYTECODE);
    if (JS_IsException(function)) return function;
    return JS_EvalFunction(ctx, function);
}

struct Prepared {
    std::optional<std::string> error;
    JsValue export_function;
    bool abandoned = false;
};

// The text of a rejected promise's reason, as if it had been thrown.
std::string rejection_text(JSContext* ctx, JSValueConst promise) {
    JS_Throw(ctx, JS_PromiseResult(ctx, promise));
    return describe_script_exception(ctx);
}

std::optional<std::string> set_global(JSContext* ctx, JSValueConst global, const char* name, JSValue value) {
    if (JS_IsException(value) || JS_SetPropertyStr(ctx, global, name, value) < 0) {
        return describe_script_exception(ctx);
    }
    return std::nullopt;
}

Prepared prepare_script_context(JSContext* ctx, const PhaseInputs& in, Driver& driver, bool chai_evaluated,
                                JsValue& prelude, const std::string& request_json,
                                const std::optional<std::string>& response_json, const std::string& wrapped) {
    Prepared out;
    if ((out.error = register_host_functions(ctx))) return out;
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    const std::string_view phase = phase_name(in.phase);
    if ((out.error = set_global(ctx, global.get(), "__qor_phase",
                                JS_NewStringLen(ctx, phase.data(), phase.size()))) ||
        (out.error = set_global(ctx, global.get(), "__qor_request_json",
                                JS_NewStringLen(ctx, request_json.data(), request_json.size()))) ||
        (out.error =
             set_global(ctx, global.get(), "__qor_response_json",
                        response_json ? JS_NewStringLen(ctx, response_json->data(), response_json->size())
                                      : JS_UNDEFINED))) {
        return out;
    }

    // The library is there before any code of the script runs, whatever
    // the script goes on to change: evaluated later, it would see the
    // script's built-ins instead of the engine's.
    const auto* chai = std::get_if<ChaiBytecode>(&in.chai);
    if (chai == nullptr) {
        out.error = std::get<std::string>(in.chai);
        return out;
    }
    if (!chai_evaluated && (out.error = evaluate_chai(ctx, *chai))) return out;

    JsValue exported(ctx, eval_prelude(ctx, prelude));
    if (exported.is_exception()) {
        out.error = describe_script_exception(ctx);
        return out;
    }
    if (!JS_IsFunction(ctx, exported.get())) {
        out.error = "prelude.js did not return the export function";
        return out;
    }
    out.export_function = std::move(exported);

    JsValue promise(ctx, JS_Eval(ctx, wrapped.c_str(), wrapped.size(), "script.js", JS_EVAL_TYPE_GLOBAL));
    if (promise.is_exception()) {
        out.error = describe_script_exception(ctx);
        return out;
    }
    if (!driver.await(promise.get())) {
        out.abandoned = true;
        return out;
    }
    if (JS_PromiseState(ctx, promise.get()) == JS_PROMISE_REJECTED)
        out.error = rejection_text(ctx, promise.get());
    return out;
}

Result<run::PreparedRequest, std::string> read_exported_request(JSContext* ctx,
                                                                JSValueConst export_function) {
    JsValue text(ctx, JS_Call(ctx, export_function, JS_UNDEFINED, 0, nullptr));
    if (text.is_exception()) return fail(describe_script_exception(ctx));
    auto json = string_value(ctx, text.get());
    if (!json) return fail(std::string("the request was not exported as text"));
    return js_request_to_prepared(*json);
}

}  // namespace

std::string wrap_user_script(std::string_view script) {
    std::string wrapped = "(async () => {\n";
    wrapped.append(script);
    wrapped += "\n})()";
    return wrapped;
}

PhaseResult run_script_phase(const PhaseInputs& in) {
    PhaseResult result;
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt;
    std::unique_ptr<JSContext, ContextDeleter> context;
    JsValue prelude;
    // A prepared engine has the library evaluated already.
    const bool chai_evaluated = in.prepared != nullptr;
    if (in.prepared != nullptr) {
        rt = std::move(in.prepared->rt);
        context = std::move(in.prepared->ctx);
        prelude = std::move(in.prepared->prelude);
    } else {
        rt = new_step_runtime();
    }
    if (!rt) {
        result.error = "could not create the script runtime: the engine could not allocate it";
        return result;
    }
    JS_SetMemoryLimit(rt.get(), static_cast<size_t>(in.limits.memory_limit_bytes));
    Interrupt interrupt{in.deadline};
    JS_SetInterruptHandler(rt.get(), &interrupt_at_deadline, &interrupt);
    if (!context) context.reset(JS_NewContext(rt.get()));
    if (!context) {
        result.error = "could not create the script context: the engine could not allocate it";
        return result;
    }
    JSContext* ctx = context.get();

    const std::string request_json = bridge_to_js(in.request);
    std::optional<std::string> response_json;
    if (in.response) response_json = bridge_from_js(*in.response);
    const std::string wrapped = wrap_user_script(in.script);

    // Host results arrive while the phase waits; the work guard keeps the
    // waits blocking rather than ending when nothing is queued.
    auto work = boost::asio::make_work_guard(in.io);
    SendHost send(ctx, in.io, in.executor, in.deadline);
    StepContext step{&in.host, &send};
    JS_SetContextOpaque(ctx, &step);
    Driver driver(rt.get(), ctx, in.io, send, in.hard_stop, interrupt);

    Prepared prepared = prepare_script_context(ctx, in, driver, chai_evaluated, prelude, request_json,
                                               response_json, wrapped);
    result.error = std::move(prepared.error);
    if (prepared.abandoned || !driver.drain()) {
        result.abandoned = true;
    } else if (in.phase == ScriptPhase::PreRequest && !prepared.export_function.empty()) {
        auto request = read_exported_request(ctx, prepared.export_function.get());
        if (request.ok()) {
            result.request = std::move(*request);
        } else if (!result.error) {
            result.error = "qor.request could not be applied: " + request.error();
        }
    }

    // Every value goes before the context and the runtime do.
    prelude.reset();
    prepared.export_function.reset();
    send.release();
    JS_SetContextOpaque(ctx, nullptr);
    JS_SetInterruptHandler(rt.get(), nullptr, nullptr);
    result.engine = std::make_unique<RetiredEngine>(std::move(rt), std::move(context));
    return result;
}

}  // namespace quorvane::scripting
