#include "core/scripting/engine_reserve.h"

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace quorvane::scripting {
namespace {

constexpr std::size_t kScriptThreadStack = 8 * 1024 * 1024;

// Threads kept waiting or being prepared. Steps of one request run one
// after another, so a couple cover the next step while one runs; more
// would only hold memory.
constexpr int kReserveTarget = 2;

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

// One thread waiting with its engine for a body.
struct Waiting {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<ScriptThreadBody> body;
};

class Reserve {
  public:
    // Process-wide by design, like the compiled scripts; never destroyed,
    // so that waiting threads may outlive every other object at exit.
    static Reserve& process() {
        static Reserve* reserve = new Reserve;
        return *reserve;
    }

    // Gives `body` to a waiting thread; false (body untouched) when none waits.
    bool hand_over(ScriptThreadBody& body) {
        std::shared_ptr<Waiting> waiting;
        {
            std::lock_guard lock(mutex_);
            if (ready_.empty()) return false;
            waiting = std::move(ready_.front());
            ready_.pop_front();
        }
        {
            std::lock_guard lock(waiting->mutex);
            waiting->body = std::move(body);
        }
        waiting->wake.notify_one();
        return true;
    }

    // Starts threads until the reserve is back at its target.
    void refill() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (unavailable_ || static_cast<int>(ready_.size()) + preparing_ >= kReserveTarget) return;
                ++preparing_;
            }
            if (start_thread([this] { prepare_and_wait(); })) {
                std::lock_guard lock(mutex_);
                --preparing_;
                return;
            }
        }
    }

  private:
    void prepare_and_wait() {
        std::optional<PreparedEngine> engine;
        try {
            engine = prepare_engine(compile_chai_once());
        } catch (...) {
            engine.reset();
        }
        auto waiting = std::make_shared<Waiting>();
        {
            std::lock_guard lock(mutex_);
            --preparing_;
            // A thread that could not prepare ends, and no more are tried:
            // steps start their own threads, as they would without a reserve.
            if (!engine) {
                unavailable_ = true;
                return;
            }
            ready_.push_back(waiting);
        }
        std::unique_lock lock(waiting->mutex);
        waiting->wake.wait(lock, [&] { return waiting->body.has_value(); });
        ScriptThreadBody body = std::move(*waiting->body);
        lock.unlock();
        body(std::move(engine));
    }

    std::mutex mutex_;
    std::deque<std::shared_ptr<Waiting>> ready_;
    int preparing_ = 0;
    bool unavailable_ = false;
};

}  // namespace

std::optional<PreparedEngine> prepare_engine(const ChaiCompilation& chai) {
    const auto* bytecode = std::get_if<ChaiBytecode>(&chai);
    if (bytecode == nullptr) return std::nullopt;
    PreparedEngine engine;
    engine.rt.reset(JS_NewRuntime());
    if (!engine.rt) return std::nullopt;
    engine.ctx.reset(JS_NewContext(engine.rt.get()));
    if (!engine.ctx) return std::nullopt;
    JSContext* ctx = engine.ctx.get();
    JSValue module = JS_ReadObject(ctx, bytecode->data(), bytecode->size(), JS_READ_OBJ_BYTECODE);
    if (JS_IsException(module)) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
    if (JS_ResolveModule(ctx, module) < 0) {
        JS_FreeValue(ctx, module);
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
    JsValue promise(ctx, JS_EvalFunction(ctx, module));
    if (promise.is_exception()) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return std::nullopt;
    }
    if (JS_PromiseState(ctx, promise.get()) != JS_PROMISE_FULFILLED) return std::nullopt;
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    JsValue library(ctx, JS_GetPropertyStr(ctx, global.get(), "chai"));
    if (!JS_IsObject(library.get())) return std::nullopt;
    return engine;
}

std::optional<std::string> run_on_script_thread(ScriptThreadBody body, bool uses_chai) {
    Reserve& reserve = Reserve::process();
    // A step that never reaches the library is cheapest on a bare engine;
    // the waiting ones are kept for the steps that do.
    if (uses_chai && reserve.hand_over(body)) {
        reserve.refill();
        return std::nullopt;
    }
    auto shared = std::make_shared<ScriptThreadBody>(std::move(body));
    auto error = start_thread([shared] { (*shared)(std::nullopt); });
    reserve.refill();
    return error;
}

}  // namespace quorvane::scripting
