#include "core/scripting/engine_reserve.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/scripting/engine_arena.h"

namespace quorvane::scripting {
namespace {

constexpr std::size_t kScriptThreadStack = 8 * 1024 * 1024;

// Pool threads per kind. Steps of one request run one after another, so a
// couple of each kind cover the next step while one runs and the one
// before makes its next engine; more would only hold memory.
constexpr int kPoolThreads = 2;

using ThreadMain = std::function<void()>;

void* thread_entry(void* arg) {
    std::unique_ptr<ThreadMain> main(static_cast<ThreadMain*>(arg));
    pthread_setname_np(pthread_self(), "qor-script");
    // Nothing may escape a script thread: the body catches its own
    // failures, and anything else ends only this thread.
    try {
        (*main)();
    } catch (...) {
    }
    return nullptr;
}

std::optional<std::string> start_thread(ThreadMain main) {
    pthread_attr_t attributes;
    if (int rc = pthread_attr_init(&attributes); rc != 0) return std::strerror(rc);
    int rc = pthread_attr_setstacksize(&attributes, kScriptThreadStack);
    if (rc == 0) rc = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto owned = std::make_unique<ThreadMain>(std::move(main));
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attributes, &thread_entry, owned.get());
    pthread_attr_destroy(&attributes);
    if (rc != 0) return std::strerror(rc);
    owned.release();  // the thread's now
    return std::nullopt;
}

class Pool {
  public:
    // Process-wide by design, like the compiled scripts; never destroyed,
    // so that its threads may outlive every other object at exit.
    static Pool& process() {
        static Pool* pool = new Pool;
        return *pool;
    }

    // Queues `body` for a thread of the kind that waits with its engine or
    // is making it now; false (body untouched) when every one is running a
    // step, which may last seconds.
    bool hand_over(ScriptThreadBody& body, bool with_library) {
        {
            std::lock_guard lock(mutex_);
            Kind& kind = kinds_[with_library];
            if (kind.unavailable || kind.waiting + kind.preparing <= kind.queued.size()) return false;
            kind.queued.push_back(std::move(body));
        }
        kinds_[with_library].wake.notify_one();
        return true;
    }

    // Starts the kind's threads until it has its number.
    void fill(bool with_library) {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                Kind& kind = kinds_[with_library];
                if (kind.unavailable || kind.threads >= kPoolThreads) return;
                ++kind.threads;
                ++kind.preparing;
            }
            if (start_thread([this, with_library] { serve(with_library); })) {
                std::lock_guard lock(mutex_);
                --kinds_[with_library].threads;
                --kinds_[with_library].preparing;
                return;
            }
        }
    }

  private:
    struct Kind {
        std::deque<ScriptThreadBody> queued;  // steps handed over, not yet taken
        std::condition_variable wake;
        std::size_t waiting = 0;    // threads waiting with an engine
        std::size_t preparing = 0;  // threads making their next engine
        int threads = 0;
        bool unavailable = false;
    };

    // A pool thread: one step at a time, each in an engine made fresh for
    // it after the step before has ended. The thread, its stack and its
    // heap stay, so a step costs no thread start and no new mappings.
    void serve(bool with_library) {
        Kind& kind = kinds_[with_library];
        for (;;) {
            std::optional<PreparedEngine> engine;
            try {
                engine = prepare_engine(compile_chai_once(), with_library);
            } catch (...) {
                engine.reset();
            }
            std::unique_lock lock(mutex_);
            --kind.preparing;
            if (!engine) {
                // A thread that could not prepare ends, and no more of its
                // kind are tried: steps start their own threads, as they
                // would without a pool. The steps queued for it run here
                // first, each making its own engine.
                kind.unavailable = true;
                --kind.threads;
                std::deque<ScriptThreadBody> orphaned;
                while (kind.queued.size() > kind.waiting + kind.preparing) {
                    orphaned.push_back(std::move(kind.queued.back()));
                    kind.queued.pop_back();
                }
                lock.unlock();
                for (ScriptThreadBody& body : orphaned) run(body, nullptr);
                return;
            }
            ++kind.waiting;
            kind.wake.wait(lock, [&] { return !kind.queued.empty(); });
            --kind.waiting;
            ScriptThreadBody body = std::move(kind.queued.front());
            kind.queued.pop_front();
            lock.unlock();
            run(body, &engine);
            lock.lock();
            ++kind.preparing;
        }
    }

    // The body answers every failure of its own; whatever else it throws
    // ends the step, not the thread.
    // Takes the engine, when there is one, out of `*engine`.
    static void run(ScriptThreadBody& body, std::optional<PreparedEngine>* engine) {
        try {
            if (engine != nullptr) {
                body(std::move(*engine));
            } else {
                body(std::optional<PreparedEngine>());
            }
        } catch (...) {
        }
    }

    std::mutex mutex_;
    Kind kinds_[2];
};

bool evaluate_library(JSContext* ctx, const ChaiBytecode& bytecode) {
    JSValue module = JS_ReadObject(ctx, bytecode.data(), bytecode.size(), JS_READ_OBJ_BYTECODE);
    if (JS_IsException(module)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return false;
    }
    if (JS_ResolveModule(ctx, module) < 0) {
        JS_FreeValue(ctx, module);
        JS_FreeValue(ctx, JS_GetException(ctx));
        return false;
    }
    JsValue promise(ctx, JS_EvalFunction(ctx, module));
    if (promise.is_exception()) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return false;
    }
    if (JS_PromiseState(ctx, promise.get()) != JS_PROMISE_FULFILLED) return false;
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    JsValue library(ctx, JS_GetPropertyStr(ctx, global.get(), "chai"));
    return JS_IsObject(library.get());
}

}  // namespace

std::optional<PreparedEngine> prepare_engine(const ChaiCompilation& chai, bool with_library) {
    const auto* bytecode = std::get_if<ChaiBytecode>(&chai);
    if (bytecode == nullptr) return std::nullopt;
    PreparedEngine engine;
    engine.rt = new_step_runtime();
    if (!engine.rt) return std::nullopt;
    // No collection while the engine is built: little of what it makes is
    // garbage, and each pass would walk everything made so far.
    JS_SetGCThreshold(engine.rt.get(), SIZE_MAX);
    engine.ctx.reset(JS_NewContext(engine.rt.get()));
    if (!engine.ctx) return std::nullopt;
    JSContext* ctx = engine.ctx.get();
    if (with_library) {
        if (!evaluate_library(ctx, *bytecode)) return std::nullopt;
        engine.library_evaluated = true;
    }
    if (const Bytecode& prelude = compile_prelude_once(); !prelude.empty()) {
        JsValue function(ctx, JS_ReadObject(ctx, prelude.data(), prelude.size(), JS_READ_OBJ_BYTECODE));
        if (function.is_exception()) {
            JS_FreeValue(ctx, JS_GetException(ctx));
            return std::nullopt;
        }
        engine.prelude = std::move(function);
    }
    // From here on the engine's own rule, as if it had just collected:
    // the next collection once half as much again is allocated.
    const std::size_t left = allocated_bytes(engine.rt.get());
    JS_SetGCThreshold(engine.rt.get(), left + left / 2);
    return engine;
}

std::optional<std::string> run_on_script_thread(ScriptThreadBody body, bool uses_chai) {
    Pool& pool = Pool::process();
    if (pool.hand_over(body, uses_chai)) return std::nullopt;
    // Every pool thread of the kind is running a step: this one gets a
    // thread of its own, which ends with it.
    auto shared = std::make_shared<ScriptThreadBody>(std::move(body));
    auto error = start_thread([shared] { (*shared)(std::nullopt); });
    pool.fill(uses_chai);
    return error;
}

}  // namespace quorvane::scripting
