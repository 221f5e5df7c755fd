#include "core/scripting/host.h"

#include <array>

#include "core/scripting/engine.h"
#include "core/scripting/host_send.h"

namespace quorvane::scripting {
namespace {

// The bootstrap always passes texts; anything else is a programming error
// on the script side and is thrown back into it.
std::optional<std::string> text_argument(JSContext* ctx, int argc, JSValueConst* argv, int index) {
    if (index >= argc) return std::nullopt;
    return string_value(ctx, argv[index]);
}

JSValue argument_error(JSContext* ctx, const char* function, int index) {
    return throw_type_error(
        ctx, std::string(function) + ": argument " + std::to_string(index + 1) + " is not a string");
}

JSValue host_console(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto level = text_argument(ctx, argc, argv, 0);
    if (!level) return argument_error(ctx, "__qor_console", 0);
    auto message = text_argument(ctx, argc, argv, 1);
    if (!message) return argument_error(ctx, "__qor_console", 1);
    step_context(ctx).host->console.push_back({std::move(*level), std::move(*message)});
    return JS_UNDEFINED;
}

JSValue host_test(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto name = text_argument(ctx, argc, argv, 0);
    if (!name) return argument_error(ctx, "__qor_test", 0);
    if (argc < 2 || !JS_IsBool(argv[1]))
        return throw_type_error(ctx, "__qor_test: argument 2 is not a boolean");
    run::TestResult result;
    result.name = std::move(*name);
    result.passed = JS_ToBool(ctx, argv[1]) == 1;
    if (argc >= 3 && !JS_IsNull(argv[2]) && !JS_IsUndefined(argv[2])) {
        auto error = string_value(ctx, argv[2]);
        if (!error) return argument_error(ctx, "__qor_test", 2);
        result.error = std::move(*error);
    }
    step_context(ctx).host->tests.push_back(std::move(result));
    return JS_UNDEFINED;
}

JSValue host_var_get(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_get", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_get", 1);
    auto value = scope_for_read(step_context(ctx).host->scopes, *scope, *key);
    if (!value) return JS_UNDEFINED;
    return JS_NewStringLen(ctx, value->data(), value->size());
}

JSValue host_var_has(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_has", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_has", 1);
    return JS_NewBool(ctx, scope_for_read(step_context(ctx).host->scopes, *scope, *key).has_value());
}

JSValue host_var_set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_set", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_set", 1);
    auto value = text_argument(ctx, argc, argv, 2);
    if (!value) return argument_error(ctx, "__qor_var_set", 2);
    if (VariableMap* map = scope_for_write(step_context(ctx).host->scopes, *scope)) {
        (*map)[std::move(*key)] = std::move(*value);
    }
    return JS_UNDEFINED;
}

JSValue host_var_unset(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_unset", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_unset", 1);
    if (VariableMap* map = scope_for_write(step_context(ctx).host->scopes, *scope)) {
        if (auto found = map->find(*key); found != map->end()) map->erase(found);
    }
    return JS_UNDEFINED;
}

JSValue host_send_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto text = text_argument(ctx, argc, argv, 0);
    if (!text) return argument_error(ctx, "__qor_send", 0);
    return step_context(ctx).send->send(std::move(*text));
}

}  // namespace

std::optional<std::string> scope_for_read(const VariableScopes& scopes, std::string_view scope,
                                          std::string_view key) {
    const VariableMap* map = nullptr;
    if (scope == "globals") {
        map = &scopes.globals;
    } else if (scope == "project") {
        map = &scopes.project;
    } else if (scope == "environment") {
        map = &scopes.environment;
    } else if (scope == "iterationData") {
        map = &scopes.iteration_data;
    } else if (scope == "local") {
        map = &scopes.local;
    } else if (scope == "variables") {
        auto value = variables::lookup_variable(scopes, key);
        if (!value) return std::nullopt;
        return std::string(*value);
    }
    if (map == nullptr) return std::nullopt;
    auto found = map->find(key);
    if (found == map->end()) return std::nullopt;
    return found->second;
}

VariableMap* scope_for_write(VariableScopes& scopes, std::string_view scope) {
    if (scope == "globals") return &scopes.globals;
    if (scope == "project") return &scopes.project;
    if (scope == "environment") return &scopes.environment;
    if (scope == "variables" || scope == "local") return &scopes.local;
    return nullptr;
}

std::optional<std::string> register_host_functions(JSContext* ctx) {
    struct HostFunction {
        const char* name;
        JSCFunction* function;
        int length;
    };
    static constexpr std::array<HostFunction, 7> functions{{
        {"__qor_console", guarded<host_console>, 2},
        {"__qor_send", guarded<host_send_function>, 1},
        {"__qor_test", guarded<host_test>, 3},
        {"__qor_var_get", guarded<host_var_get>, 2},
        {"__qor_var_set", guarded<host_var_set>, 3},
        {"__qor_var_unset", guarded<host_var_unset>, 2},
        {"__qor_var_has", guarded<host_var_has>, 2},
    }};
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    for (const HostFunction& f : functions) {
        JSValue function = JS_NewCFunction(ctx, f.function, f.name, f.length);
        if (JS_IsException(function) || JS_SetPropertyStr(ctx, global.get(), f.name, function) < 0) {
            return describe_script_exception(ctx);
        }
    }
    return std::nullopt;
}

}  // namespace quorvane::scripting
