/*
 * Compiles the assertion library in a runtime made only for that and keeps the outcome, bytecode
 * or an error text, in one static that callers share by reference.
 */
#include "core/scripting/chai_cache.h"

#include <memory>
#include <mutex>

#include "core/scripting/embedded.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {

ChaiCompilation compile_chai(std::string_view source) {
    // Declared before the context and the module value, so it is destroyed after both, as the
    // engine requires.
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt(JS_NewRuntime());
    if (!rt) return std::string("could not compile chai.js: the engine could not create a runtime");
    std::unique_ptr<JSContext, ContextDeleter> ctx(JS_NewContext(rt.get()));
    if (!ctx) return std::string("could not compile chai.js: the engine could not create a context");

    // The engine needs the text to end with a NUL byte.
    std::string text = "var self = globalThis;\n";
    text.append(source);
    JsValue module(ctx.get(), JS_Eval(ctx.get(), text.c_str(), text.size(), "chai.js",
                                      JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY));
    if (module.is_exception()) return describe_script_exception(ctx.get());
    size_t size = 0;
    uint8_t* bytes = JS_WriteObject(ctx.get(), &size, module.get(), JS_WRITE_OBJ_BYTECODE);
    if (bytes == nullptr) return describe_script_exception(ctx.get());
    // Copied out because the buffer belongs to the engine's allocator and has to go back through
    // js_free.
    ChaiBytecode bytecode(bytes, bytes + size);
    js_free(ctx.get(), bytes);
    return bytecode;
}

const ChaiCompilation& compile_chai_once() {
    // Process-wide by design: written once under the once-flag, then only read.
    static std::once_flag once;
    static ChaiCompilation compiled;
    std::call_once(once, [] { compiled = compile_chai(embedded::chai_source()); });
    return compiled;
}

}  // namespace quorvane::scripting
