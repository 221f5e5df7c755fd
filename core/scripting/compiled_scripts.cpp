#include "core/scripting/compiled_scripts.h"

#include <memory>
#include <mutex>

#include "core/scripting/embedded.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {
namespace {

struct Failure {
    std::string text;
    bool thrown = false;  // the code itself failed, rather than the engine
};

// Compiles without evaluating and writes the bytecode. `strip` drops what
// only Function.prototype.toString would show, and with JS_STRIP_DEBUG also
// the line tables behind positions in stack traces.
std::variant<Bytecode, Failure> compile(const std::string& text, const char* name, int type, int strip) {
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt(JS_NewRuntime());
    if (!rt) return Failure{"the engine could not create a runtime", false};
    JS_SetStripInfo(rt.get(), strip);
    std::unique_ptr<JSContext, ContextDeleter> ctx(JS_NewContext(rt.get()));
    if (!ctx) return Failure{"the engine could not create a context", false};
    // The engine needs the text to end with a NUL byte, which std::string has.
    JsValue compiled(ctx.get(),
                     JS_Eval(ctx.get(), text.c_str(), text.size(), name, type | JS_EVAL_FLAG_COMPILE_ONLY));
    if (compiled.is_exception()) return Failure{describe_script_exception(ctx.get()), true};
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx.get(), &size, compiled.get(), JS_WRITE_OBJ_BYTECODE);
    if (bytes == nullptr) return Failure{describe_script_exception(ctx.get()), false};
    Bytecode bytecode(bytes, bytes + size);
    js_free(ctx.get(), bytes);
    return bytecode;
}

}  // namespace

ChaiCompilation compile_chai(std::string_view source) {
    std::string text = "var self = globalThis;\n";
    text.append(source);
    // Every step reads the library's bytecode; without line tables that is
    // a quarter faster, and positions inside the library mean nothing to a
    // script's author anyway.
    auto compiled = compile(text, "chai.js", JS_EVAL_TYPE_MODULE, JS_STRIP_DEBUG);
    if (auto* bytecode = std::get_if<Bytecode>(&compiled)) return std::move(*bytecode);
    const Failure& failure = std::get<Failure>(compiled);
    if (failure.thrown) return failure.text;
    return "could not compile chai.js: " + failure.text;
}

// Process-wide by design: written once under the once-flag, then only read.
// Never destroyed, because detached script threads may still read them while
// the process exits.
const ChaiCompilation& compile_chai_once() {
    static std::once_flag once;
    static const ChaiCompilation* compiled = nullptr;
    std::call_once(once, [] { compiled = new ChaiCompilation(compile_chai(embedded::chai_source())); });
    return *compiled;
}

std::optional<std::string> evaluate_chai(JSContext* ctx, const ChaiBytecode& bytecode) {
    JSValue module = JS_ReadObject(ctx, bytecode.data(), bytecode.size(), JS_READ_OBJ_BYTECODE);
    if (JS_IsException(module)) return describe_script_exception(ctx);
    if (JS_ResolveModule(ctx, module) < 0) {
        JS_FreeValue(ctx, module);
        return describe_script_exception(ctx);
    }
    // Takes the module.
    JsValue promise(ctx, JS_EvalFunction(ctx, module));
    if (promise.is_exception()) return describe_script_exception(ctx);
    // The library has no top-level await: its evaluation settles at once.
    switch (JS_PromiseState(ctx, promise.get())) {
        case JS_PROMISE_FULFILLED:
            break;
        case JS_PROMISE_REJECTED:
            JS_Throw(ctx, JS_PromiseResult(ctx, promise.get()));
            return describe_script_exception(ctx);
        default:
            return std::string("chai.js did not finish evaluating");
    }
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    JsValue library(ctx, JS_GetPropertyStr(ctx, global.get(), "chai"));
    if (library.is_exception()) return describe_script_exception(ctx);
    if (!JS_IsObject(library.get())) return std::string("chai.js did not define the global chai");
    return std::nullopt;
}

const Bytecode& compile_prelude_once() {
    static std::once_flag once;
    static const Bytecode* compiled = nullptr;
    std::call_once(once, [] {
        auto result = compile(std::string(embedded::prelude_source()), "prelude.js", JS_EVAL_TYPE_GLOBAL, 0);
        auto* bytecode = std::get_if<Bytecode>(&result);
        compiled = new Bytecode(bytecode != nullptr ? std::move(*bytecode) : Bytecode{});
    });
    return *compiled;
}

}  // namespace quorvane::scripting
