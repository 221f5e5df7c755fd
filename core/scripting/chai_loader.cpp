/*
 * Evaluates the assertion library on demand and remembers the outcome. install puts an accessor on
 * the global object; a read of it goes through get to load, which returns the kept library, throws
 * the kept failure again or runs evaluate. While evaluate runs, loading_ is set, so the module's
 * assignment to the global reaches set and is recorded in library_. The native halves find the
 * loader through step_context, so its chai pointer must be in place before a script touches the
 * global.
 */
#include "core/scripting/chai_loader.h"

#include "core/scripting/host.h"

namespace quorvane::scripting {
namespace {

// Configurable, so that load can still turn the property back into the accessor and scripts can
// delete it.
constexpr int kPlainGlobal = JS_PROP_C_W_E;

// Holds one atom reference and frees it on every return path; a copy would free it twice.
class Atom {
  public:
    Atom(JSContext* ctx, const char* name) : ctx_(ctx), atom_(JS_NewAtom(ctx, name)) {}
    ~Atom() { JS_FreeAtom(ctx_, atom_); }
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;
    JSAtom get() const { return atom_; }

  private:
    JSContext* ctx_;
    JSAtom atom_;
};

}  // namespace

bool ChaiLoader::install() {
    getter_ = JsValue(ctx_, JS_NewCFunction(ctx_, &guarded<&ChaiLoader::get>, "chai", 0));
    setter_ = JsValue(ctx_, JS_NewCFunction(ctx_, &guarded<&ChaiLoader::set>, "chai", 1));
    if (getter_.is_exception() || setter_.is_exception()) return false;
    JsValue global(ctx_, JS_GetGlobalObject(ctx_));
    Atom chai(ctx_, "chai");
    // The define call consumes the functions it is given, hence the duplicates: getter_ must
    // survive for load to compare against and to install again.
    return JS_DefinePropertyGetSet(ctx_, global.get(), chai.get(), JS_DupValue(ctx_, getter_.get()),
                                   JS_DupValue(ctx_, setter_.get()),
                                   JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE) >= 0;
}

bool ChaiLoader::adopt_evaluated() {
    JsValue global(ctx_, JS_GetGlobalObject(ctx_));
    // An ordinary read, which would run the getter if the accessor were installed; this path
    // expects the plain global.
    JsValue library(ctx_, JS_GetPropertyStr(ctx_, global.get(), "chai"));
    if (!JS_IsObject(library.get())) return false;
    library_ = std::move(library);
    return true;
}

void ChaiLoader::release() {
    getter_.reset();
    setter_.reset();
    library_.reset();
    failure_.reset();
}

JSValue ChaiLoader::get(JSContext* ctx, JSValueConst, int, JSValueConst*) {
    return step_context(ctx).chai->load();
}

JSValue ChaiLoader::set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    ChaiLoader& self = *step_context(ctx).chai;
    const JSValueConst value = argc > 0 ? argv[0] : JS_UNDEFINED;
    // The library's own assignment while it evaluates, or a script's: both
    // leave a plain global behind, as an assignment to a fresh global would.
    if (self.loading_ && self.library_.empty()) self.library_ = JsValue::dup(ctx, value);
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    Atom chai(ctx, "chai");
    // Defines the property instead of assigning to it, since an assignment would call this setter
    // again.
    if (JS_DefinePropertyValue(ctx, global.get(), chai.get(), JS_DupValue(ctx, value), kPlainGlobal) < 0) {
        return JS_EXCEPTION;
    }
    return JS_UNDEFINED;
}

JSValue ChaiLoader::load() {
    if (!library_.empty()) return JS_DupValue(ctx_, library_.get());
    if (!failure_.empty()) return JS_Throw(ctx_, JS_DupValue(ctx_, failure_.get()));

    JsValue global(ctx_, JS_GetGlobalObject(ctx_));
    Atom chai(ctx_, "chai");
    JSPropertyDescriptor descriptor;
    // Reads the descriptor without running a getter; an ordinary read of the accessor would
    // re-enter load. The result is 1 when present, 0 when absent and negative on an exception.
    const int present = JS_GetOwnProperty(ctx_, &descriptor, global.get(), chai.get());
    if (present < 0) return JS_EXCEPTION;
    JsValue saved_value, saved_getter, saved_setter;
    int saved_flags = 0;
    if (present == 1) {
        saved_value = JsValue(ctx_, descriptor.value);
        saved_getter = JsValue(ctx_, descriptor.getter);
        saved_setter = JsValue(ctx_, descriptor.setter);
        saved_flags = descriptor.flags;
    }
    // Only the identity of the getter object shows that the accessor is still the one from
    // install; a script may have defined its own. The object check comes first because a data
    // property has no getter to compare.
    const bool ours = present == 1 && (saved_flags & JS_PROP_GETSET) != 0 &&
                      JS_IsObject(saved_getter.get()) &&
                      JS_VALUE_GET_PTR(saved_getter.get()) == JS_VALUE_GET_PTR(getter_.get());
    if (!ours) {
        // A script replaced or deleted the global before first use: let the
        // library assign through the accessor, then put the script's back.
        if (JS_DefinePropertyGetSet(ctx_, global.get(), chai.get(), JS_DupValue(ctx_, getter_.get()),
                                    JS_DupValue(ctx_, setter_.get()),
                                    JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE) < 0) {
            // Dropped so that a failure here is not taken for one of the evaluation.
            JS_FreeValue(ctx_, JS_GetException(ctx_));
        }
    }
    JSValue outcome = evaluate();
    if (!ours) {
        if (present == 1) {
            // The engine changes only attributes whose HAS bit is set. After a script's chai = 1
            // the saved flags are C, W and E, so value 1 goes back with all three; a saved
            // accessor gets the GET and SET bits instead.
            int flags = JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE | (saved_flags & JS_PROP_C_W_E);
            flags |= (saved_flags & JS_PROP_GETSET) != 0 ? JS_PROP_HAS_GET | JS_PROP_HAS_SET
                                                         : JS_PROP_HAS_VALUE | JS_PROP_HAS_WRITABLE;
            if (JS_DefineProperty(ctx_, global.get(), chai.get(), saved_value.get(), saved_getter.get(),
                                  saved_setter.get(), flags) < 0) {
                JS_FreeValue(ctx_, JS_GetException(ctx_));
            }
        } else if (JS_DeleteProperty(ctx_, global.get(), chai.get(), 0) < 0) {
            JS_FreeValue(ctx_, JS_GetException(ctx_));
        }
    }
    return outcome;
}

JSValue ChaiLoader::evaluate() {
    loading_ = true;
    JSValue module = JS_ReadObject(ctx_, bytecode_.data(), bytecode_.size(), JS_READ_OBJ_BYTECODE);
    JsValue promise;
    if (!JS_IsException(module)) {
        if (JS_ResolveModule(ctx_, module) < 0) {
            JS_FreeValue(ctx_, module);
        } else {
            // Takes the module.
            promise = JsValue(ctx_, JS_EvalFunction(ctx_, module));
        }
    }
    loading_ = false;
    // An empty promise means reading or resolving failed; in each case the reason is the pending
    // exception.
    if (promise.empty() || promise.is_exception()) {
        failure_ = JsValue(ctx_, JS_GetException(ctx_));
    } else {
        // The library has no top-level await: its evaluation settles at once.
        switch (JS_PromiseState(ctx_, promise.get())) {
            case JS_PROMISE_FULFILLED:
                if (library_.empty()) {
                    failure_ = JsValue(ctx_, new_error(ctx_, "chai.js did not define the global chai"));
                }
                break;
            case JS_PROMISE_REJECTED:
                failure_ = JsValue(ctx_, JS_PromiseResult(ctx_, promise.get()));
                break;
            default:
                failure_ = JsValue(ctx_, new_error(ctx_, "chai.js did not finish evaluating"));
                break;
        }
    }
    if (!failure_.empty()) {
        // The module may have assigned the global and then thrown. load checks library_ first, so
        // a half-built library left here would hide the failure on the next use.
        library_.reset();
        return JS_Throw(ctx_, JS_DupValue(ctx_, failure_.get()));
    }
    return JS_DupValue(ctx_, library_.get());
}

}  // namespace quorvane::scripting
