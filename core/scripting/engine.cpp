#include "core/scripting/engine.h"

#include "core/text/utf8.h"

namespace quorvane::scripting {
namespace {

void clear_exception(JSContext* ctx) {
    JS_FreeValue(ctx, JS_GetException(ctx));
}

// Every text leaves the engine here. A JavaScript string may hold a lone
// surrogate (half of a pair cut apart, say), which the engine writes as
// three bytes that are no UTF-8; the store, the JSON writers and the page
// take only UTF-8, so it becomes U+FFFD.
std::optional<std::string> own_text(JSContext* ctx, JSValueConst value) {
    size_t length = 0;
    const char* chars = JS_ToCStringLen(ctx, &length, value);
    if (chars == nullptr) {
        clear_exception(ctx);
        return std::nullopt;
    }
    std::string text = text::utf8_lossy_wtf8(std::string_view(chars, length));
    JS_FreeCString(ctx, chars);
    return text;
}

// A property that reads as a string; getters that throw count as absent.
std::optional<std::string> string_property(JSContext* ctx, JSValueConst object, const char* name) {
    JsValue property(ctx, JS_GetPropertyStr(ctx, object, name));
    if (property.is_exception()) {
        clear_exception(ctx);
        return std::nullopt;
    }
    return string_value(ctx, property.get());
}

}  // namespace

std::optional<std::string> string_value(JSContext* ctx, JSValueConst value) {
    if (!JS_IsString(value)) return std::nullopt;
    return own_text(ctx, value);
}

std::optional<std::string> converted_text(JSContext* ctx, JSValueConst value) {
    return own_text(ctx, value);
}

std::string describe_script_exception(JSContext* ctx) {
    JsValue thrown(ctx, JS_GetException(ctx));
    const JSValueConst value = thrown.get();
    if (JS_IsNull(value) || JS_IsUndefined(value)) {
        return std::string("Script threw ") + (JS_IsNull(value) ? "null" : "undefined") +
               " (this can also mean the script ran out of memory)";
    }
    if (JS_IsObject(value)) {
        if (auto message = string_property(ctx, value, "message")) {
            auto name = string_property(ctx, value, "name");
            if (name && !name->empty()) return *name + ": " + *message;
            return *message;
        }
    }
    return converted_text(ctx, value).value_or("unknown script error");
}

JSValue throw_type_error(JSContext* ctx, std::string_view message) {
    std::string text(message);
    if (!text::is_valid_utf8(text)) text = text::utf8_lossy(text);
    text = std::string(text::truncate_utf8(text, 255));
    return JS_ThrowTypeError(ctx, "%s", text.c_str());
}

JSValue new_error(JSContext* ctx, std::string_view message) {
    JSValue error = JS_NewError(ctx);
    if (JS_IsException(error)) return error;
    JSValue text = JS_NewStringLen(ctx, message.data(), message.size());
    if (JS_IsException(text) ||
        JS_DefinePropertyValueStr(ctx, error, "message", text, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
        JS_FreeValue(ctx, error);
        return JS_EXCEPTION;
    }
    return error;
}

}  // namespace quorvane::scripting
