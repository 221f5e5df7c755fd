/*
 * Gives scripts in a QuickJS context global functions that log, record test results, read and
 * change variables and send requests. Each function turns its JavaScript arguments into C++
 * strings, finds the step's state through the context's opaque pointer, which must be set before a
 * script calls it, and passes the work to ScriptHostState, or to SendHost for requests. Console
 * lines, test results and variable growth draw on one byte budget. Lines and results that don't
 * fit are dropped behind a notice, while a variable that doesn't fit throws into the script.
 */
#include "core/scripting/host.h"

#include <algorithm>
#include <array>

#include "core/scripting/engine.h"
#include "core/scripting/host_send.h"

namespace quorvane::scripting {
namespace {

// The bootstrap always passes texts; anything else is a programming error
// on the script side and is thrown back into it.
std::optional<std::string> text_argument(JSContext* ctx, int argc, JSValueConst* argv, int index) {
    // A missing argument gives the same empty result as an unusable one, so callers need a single
    // check before they report it.
    if (index >= argc) return std::nullopt;
    return string_value(ctx, argv[index]);
}

// `index` counts from zero as in `argv`, the message from one: index 1 reads "argument 2". The
// returned value marks the pending exception, so callers must return it straight away.
JSValue argument_error(JSContext* ctx, const char* function, int index) {
    return throw_type_error(
        ctx, std::string(function) + ": argument " + std::to_string(index + 1) + " is not a string");
}

// The level is checked even once the console is cut, and the shortcut for dropped lines requires a
// string message, so a wrong argument throws whether or not there is room left.
JSValue host_console(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto level = text_argument(ctx, argc, argv, 0);
    if (!level) return argument_error(ctx, "__qor_console", 0);
    ScriptHostState& host = *step_context(ctx).host;
    // A dropped line is not even copied out of the engine.
    if (host.console_full() && argc > 1 && JS_IsString(argv[1])) return JS_UNDEFINED;
    auto message = text_argument(ctx, argc, argv, 1);
    if (!message) return argument_error(ctx, "__qor_console", 1);
    host.add_console({std::move(*level), std::move(*message)});
    return JS_UNDEFINED;
}

JSValue host_test(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto name = text_argument(ctx, argc, argv, 0);
    if (!name) return argument_error(ctx, "__qor_test", 0);
    // No conversion here: by JavaScript's rules the string "false" is truthy and would be recorded
    // as a pass.
    if (argc < 2 || !JS_IsBool(argv[1]))
        return throw_type_error(ctx, "__qor_test: argument 2 is not a boolean");
    run::TestResult result;
    result.name = std::move(*name);
    result.passed = JS_ToBool(ctx, argv[1]) == 1;
    // Null, undefined and an absent third argument all leave the result without an error text; an
    // empty string is kept as an error that is empty.
    if (argc >= 3 && !JS_IsNull(argv[2]) && !JS_IsUndefined(argv[2])) {
        auto error = string_value(ctx, argv[2]);
        if (!error) return argument_error(ctx, "__qor_test", 2);
        result.error = std::move(*error);
    }
    step_context(ctx).host->add_test(std::move(result));
    return JS_UNDEFINED;
}

JSValue host_var_get(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_get", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_get", 1);
    auto value = scope_for_read(step_context(ctx).host->scopes, *scope, *key);
    // An unknown scope and a missing key both come back as undefined, while a variable holding an
    // empty text comes back as "".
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
    ScriptHostState& host = *step_context(ctx).host;
    // A scope that can't be written is skipped silently, after its arguments were checked; the
    // script sees an exception only when the budget refuses the value.
    if (VariableMap* map = scope_for_write(host.scopes, *scope)) {
        if (!host.set_variable(*map, std::move(*key), std::move(*value))) {
            return JS_ThrowRangeError(ctx, "%s", ("variable not set: " + host.limit_text()).c_str());
        }
    }
    return JS_UNDEFINED;
}

JSValue host_var_unset(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto scope = text_argument(ctx, argc, argv, 0);
    if (!scope) return argument_error(ctx, "__qor_var_unset", 0);
    auto key = text_argument(ctx, argc, argv, 1);
    if (!key) return argument_error(ctx, "__qor_var_unset", 1);
    ScriptHostState& host = *step_context(ctx).host;
    if (VariableMap* map = scope_for_write(host.scopes, *scope)) host.unset_variable(*map, *key);
    return JS_UNDEFINED;
}

JSValue host_send_function(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
    auto text = text_argument(ctx, argc, argv, 0);
    if (!text) return argument_error(ctx, "__qor_send", 0);
    // Hands back the promise, or the exception if none could be made. The request text is parsed
    // later, so an invalid request rejects the promise instead of throwing here.
    return step_context(ctx).send->send(std::move(*text));
}

// What an entry costs beside its texts: the list element or the map node.
constexpr std::uint64_t kEntryBytes = 64;

// A level "warn" with a 20-byte message costs 4 + 20 + 64 = 88 bytes. Charging and crediting must
// both use this sum, or the running total would drift.
std::uint64_t entry_bytes(std::string_view a, std::string_view b) {
    return a.size() + b.size() + kEntryBytes;
}

}  // namespace

std::string ScriptHostState::limit_text() const {
    return "a script hands back at most " + std::to_string(output_limit) +
           " bytes of console lines, test results and variables";
}

// Replaces the running total, so it has to run before the step charges anything. Setting both
// counts to the same value establishes that `output_.bytes` is never below `given_`, which
// `credit` relies on.
void ScriptHostState::resume(const ScriptOutput& earlier) {
    output_ = earlier;
    given_ = earlier.bytes;
}

bool ScriptHostState::charge(std::uint64_t bytes) {
    // Comparing with the room left avoids a sum that could overflow, and the first test keeps that
    // subtraction from wrapping. With a limit of 100 and 70 spent, 30 more bytes fit and 31 are
    // refused with nothing spent.
    if (output_.bytes > output_limit || bytes > output_limit - output_.bytes) return false;
    output_.bytes += bytes;
    return true;
}

// Never below what the step started with: removing what the step was given
// earns no room.
void ScriptHostState::credit(std::uint64_t bytes) {
    // With 50 bytes given and 70 spent, a credit of 30 takes off min(20, 30) = 20 and stops at 50.
    output_.bytes -= std::min(output_.bytes - given_, bytes);
}

void ScriptHostState::add_console(run::ConsoleLine line) {
    if (output_.console_cut) return;
    if (charge(entry_bytes(line.level, line.message))) {
        console.push_back(std::move(line));
        return;
    }
    // The first line that doesn't fit closes the list for good, even if a shorter one would still
    // fit. The notice itself isn't charged, so it can be added with the budget used up.
    output_.console_cut = true;
    console.push_back({"warn", "Further console output was dropped: " + limit_text()});
}

void ScriptHostState::add_test(run::TestResult result) {
    if (output_.tests_cut) return;
    if (charge(entry_bytes(result.name, result.error.value_or("")))) {
        tests.push_back(std::move(result));
        return;
    }
    output_.tests_cut = true;
    tests.push_back({"Further test results were dropped", false, limit_text()});
}

// Charges the difference between the old and new entry. A new 3-byte key with a 10-byte value
// costs 77 bytes; shortening the value to 4 bytes makes it 71 and credits 6. The charge comes
// before the map is touched, so a refusal leaves the old value in place.
bool ScriptHostState::set_variable(VariableMap& map, std::string key, std::string value) {
    auto found = map.find(key);
    const std::uint64_t before = found == map.end() ? 0 : entry_bytes(found->first, found->second);
    const std::uint64_t after = entry_bytes(key, value);
    if (after > before) {
        if (!charge(after - before)) return false;
    } else {
        credit(before - after);
    }
    if (found == map.end()) {
        map.emplace(std::move(key), std::move(value));
    } else {
        found->second = std::move(value);
    }
    return true;
}

void ScriptHostState::unset_variable(VariableMap& map, std::string_view key) {
    auto found = map.find(key);
    if (found == map.end()) return;
    // Must come before the erase, which would leave `found` dangling.
    credit(entry_bytes(found->first, found->second));
    map.erase(found);
}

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
        // This name stands for a search through several maps, so it returns its own result instead
        // of picking one map for the lookup below.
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
    // Reading "variables" may find a value in a wider scope, but writing it goes to the local map,
    // so a set hides that value and an unset can't remove it.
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
        // JS_SetPropertyStr takes over the function value even when it fails, so nothing is freed
        // here. On failure the functions set earlier stay on the global object.
        if (JS_IsException(function) || JS_SetPropertyStr(ctx, global.get(), f.name, function) < 0) {
            return describe_script_exception(ctx);
        }
    }
    return std::nullopt;
}

}  // namespace quorvane::scripting
