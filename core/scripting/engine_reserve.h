#pragma once
// The script threads: a small pool, each thread running one step at a
// time. Between steps a thread makes a fresh runtime and context with the
// assertion library already evaluated and waits with it for the next step;
// after the step it frees that engine and makes the next. So no state of a
// step survives into the next, the set-up overlaps the step before instead
// of delaying the next one, and a step costs no thread start and no fresh
// stack. A step waits for a pool thread that is still making its engine
// rather than start one; only when every pool thread is running a step does
// it get a thread of its own, which ends with it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/scripting/compiled_scripts.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {

// A runtime and context made on the thread that will use them (the
// runtime records that thread's stack), with the library's module
// evaluated: the global `chai` holds it, as its own assignment left it.
// The bootstrap's bytecode is read (not run) into `prelude`, when the
// bootstrap is compiled.
struct PreparedEngine {
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt;
    std::unique_ptr<JSContext, ContextDeleter> ctx;
    JsValue prelude;  // released before the context goes
};

// Builds one on the calling thread; none when the library cannot be
// compiled or evaluated, or the engine cannot be created.
std::optional<PreparedEngine> prepare_engine(const ChaiCompilation& chai);

// What a script thread runs, given the engine prepared for it, if any.
using ScriptThreadBody = std::function<void(std::optional<PreparedEngine>)>;

// Runs `body` on a "qor-script" thread (8 MiB stack, detached): a pool
// thread that waits with its engine or is making it, else a thread started
// now for this step alone, which makes its own engine. The reason when no
// thread could be started.
std::optional<std::string> run_on_script_thread(ScriptThreadBody body);

}  // namespace quorvane::scripting
