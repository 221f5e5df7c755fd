#pragma once
// The assertion library inside one step's context, evaluated from the
// process's bytecode when a script first reaches it.
//
// Evaluating the library costs far more than everything else a step does,
// and most pre-request scripts never assert. So the global `chai` starts as
// an accessor: its first read evaluates the module, whose own assignment to
// the global replaces the accessor with the plain data property a script
// would have seen anyway. The bootstrap keeps the getter, so qor.expect and
// the response assertions reach the library even after a script replaced
// or deleted the global.

#include "core/scripting/compiled_scripts.h"
#include "core/scripting/engine.h"

namespace quorvane::scripting {

class ChaiLoader {
  public:
    ChaiLoader(JSContext* ctx, const ChaiBytecode& bytecode) : ctx_(ctx), bytecode_(bytecode) {}

    // Defines the accessor on the global object; false with an exception pending.
    bool install();

    // Takes the library a prepared engine evaluated before the step (the
    // global `chai` holds it); false when it does not.
    bool adopt_evaluated();

    // The library, evaluating it on first use; JS_EXCEPTION with the
    // evaluation's failure pending (kept and thrown again on later uses).
    JSValue load();

    // Frees the values held; required before the context goes.
    void release();

    // The accessor's native halves.
    static JSValue get(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv);
    static JSValue set(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv);

  private:
    JSValue evaluate();

    JSContext* ctx_;
    const ChaiBytecode& bytecode_;
    JsValue getter_;
    JsValue setter_;
    JsValue library_;
    JsValue failure_;
    bool loading_ = false;
};

}  // namespace quorvane::scripting
