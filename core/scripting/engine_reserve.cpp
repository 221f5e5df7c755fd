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

// Pool threads. Steps of one request run one after another, so a couple
// cover the next step while one runs and the one before makes its next
// engine; more would only hold memory.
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

    // Queues `body` for a thread that waits with its engine or is making it
    // now; false (body untouched) when every one is running a step, which
    // may last seconds.
    bool hand_over(ScriptThreadBody& body) {
        {
            std::lock_guard lock(mutex_);
            if (unavailable_ || waiting_ + preparing_ <= queued_.size()) return false;
            queued_.push_back(std::move(body));
        }
        wake_.notify_one();
        return true;
    }

    // Starts threads until the pool has its number.
    void fill() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (unavailable_ || threads_ >= kPoolThreads) return;
                ++threads_;
                ++preparing_;
            }
            if (start_thread([this] { serve(); })) {
                std::lock_guard lock(mutex_);
                --threads_;
                --preparing_;
                return;
            }
        }
    }

  private:
    // A pool thread: one step at a time, each in an engine made fresh for
    // it after the step before has ended. The thread, its stack and its
    // heap stay, so a step costs no thread start and no new mappings.
    void serve() {
        for (;;) {
            std::optional<PreparedEngine> engine;
            try {
                engine = prepare_engine(compile_chai_once());
            } catch (...) {
                engine.reset();
            }
            std::unique_lock lock(mutex_);
            --preparing_;
            if (!engine) {
                // A thread that could not prepare ends, and no more are
                // tried: steps start their own threads, as they would
                // without a pool. The steps queued for it run here first,
                // each making its own engine.
                unavailable_ = true;
                --threads_;
                std::deque<ScriptThreadBody> orphaned;
                while (queued_.size() > waiting_ + preparing_) {
                    orphaned.push_back(std::move(queued_.back()));
                    queued_.pop_back();
                }
                lock.unlock();
                for (ScriptThreadBody& body : orphaned) run(body, nullptr);
                return;
            }
            ++waiting_;
            wake_.wait(lock, [&] { return !queued_.empty(); });
            --waiting_;
            ScriptThreadBody body = std::move(queued_.front());
            queued_.pop_front();
            lock.unlock();
            run(body, &engine);
            lock.lock();
            ++preparing_;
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
    std::deque<ScriptThreadBody> queued_;  // steps handed over, not yet taken
    std::condition_variable wake_;
    std::size_t waiting_ = 0;    // threads waiting with an engine
    std::size_t preparing_ = 0;  // threads making their next engine
    int threads_ = 0;
    bool unavailable_ = false;
};

}  // namespace

std::optional<PreparedEngine> prepare_engine(const ChaiCompilation& chai) {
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
    if (evaluate_chai(ctx, *bytecode)) return std::nullopt;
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

std::optional<std::string> run_on_script_thread(ScriptThreadBody body) {
    Pool& pool = Pool::process();
    if (pool.hand_over(body)) return std::nullopt;
    // Every pool thread is running a step: this one gets a thread of its
    // own, which ends with it.
    auto shared = std::make_shared<ScriptThreadBody>(std::move(body));
    auto error = start_thread([shared] { (*shared)(std::nullopt); });
    pool.fill();
    return error;
}

}  // namespace quorvane::scripting
