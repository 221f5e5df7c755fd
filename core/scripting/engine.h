#pragma once
// Ownership of the engine's runtimes, contexts and values, and the few
// conversions the sandbox needs. Every JsValue must be gone before the
// runtime that made it is freed: the engine asserts that no object is left.

#include <quickjs.h>

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::scripting {

class JsValue {
  public:
    JsValue() = default;
    // Takes ownership of `value`.
    JsValue(JSContext* ctx, JSValue value) : ctx_(ctx), value_(value) {}
    static JsValue dup(JSContext* ctx, JSValueConst value) { return {ctx, JS_DupValue(ctx, value)}; }
    JsValue(const JsValue&) = delete;
    JsValue& operator=(const JsValue&) = delete;
    JsValue(JsValue&& other) noexcept : ctx_(other.ctx_), value_(other.release()) {}
    JsValue& operator=(JsValue&& other) noexcept {
        if (this != &other) {
            reset();
            ctx_ = other.ctx_;
            value_ = other.release();
        }
        return *this;
    }
    ~JsValue() { reset(); }

    JSValueConst get() const { return value_; }
    bool empty() const { return ctx_ == nullptr; }
    bool is_exception() const { return JS_IsException(value_); }
    // Gives up ownership without freeing.
    JSValue release() {
        ctx_ = nullptr;
        return std::exchange(value_, JS_UNDEFINED);
    }
    void reset() {
        if (ctx_ != nullptr) JS_FreeValue(ctx_, value_);
        ctx_ = nullptr;
        value_ = JS_UNDEFINED;
    }

  private:
    JSContext* ctx_ = nullptr;
    JSValue value_ = JS_UNDEFINED;
};

// Free the engine's objects, or hand back the whole arena of a step's
// runtime (engine_arena.h), whose context then needs no freeing of its own.
struct RuntimeDeleter {
    void operator()(JSRuntime* rt) const;
};
struct ContextDeleter {
    void operator()(JSContext* ctx) const;
};

// The only ways a text leaves the engine, always as UTF-8: a lone
// surrogate of the string becomes U+FFFD.
//
// The text of a JavaScript string value; none for other values or when
// the engine cannot convert it.
std::optional<std::string> string_value(JSContext* ctx, JSValueConst value);

// The engine's string conversion of any value; none when it throws (the
// exception is cleared).
std::optional<std::string> converted_text(JSContext* ctx, JSValueConst value);

// The text of the pending exception, which it clears: "Name: message" for an
// error object, the out-of-memory hint for null and undefined, the string
// conversion of anything else.
std::string describe_script_exception(JSContext* ctx);

// Throws a TypeError with `message`, shortened on a character boundary to
// the 255 bytes the engine keeps (it would cut mid-character otherwise).
JSValue throw_type_error(JSContext* ctx, std::string_view message);

// A new Error object whose "message" holds the whole text, however long.
JSValue new_error(JSContext* ctx, std::string_view message);

// A native function the engine may call. C++ exceptions must not unwind
// through the engine's C frames, so they become JavaScript exceptions here.
template <JSValue (*F)(JSContext*, JSValueConst, int, JSValueConst*)>
JSValue guarded(JSContext* ctx, JSValueConst this_value, int argc, JSValueConst* argv) {
    try {
        return F(ctx, this_value, argc, argv);
    } catch (const std::bad_alloc&) {
        return JS_ThrowOutOfMemory(ctx);
    } catch (const std::exception& e) {
        return JS_ThrowInternalError(ctx, "%s", e.what());
    } catch (...) {
        return JS_ThrowInternalError(ctx, "the host function failed");
    }
}

}  // namespace quorvane::scripting
