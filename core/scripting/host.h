#pragma once
// The host side of a script step: the state the host functions write into
// and the variable scopes they read and change.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quickjs.h>

#include "core/run/console_line.h"
#include "core/run/test_result.h"
#include "core/scripting/variable_scopes.h"

namespace quorvane::scripting {

class ChaiLoader;
class SendHost;

// One per step, touched only on its script thread.
struct ScriptHostState {
    std::vector<run::ConsoleLine> console;
    std::vector<run::TestResult> tests;
    VariableScopes scopes;  // the step's copy of the request's maps
};

// What the host functions of one context reach, through the context's opaque pointer.
struct StepContext {
    ScriptHostState* host = nullptr;
    SendHost* send = nullptr;
    ChaiLoader* chai = nullptr;
};

inline StepContext& step_context(JSContext* ctx) {
    return *static_cast<StepContext*>(JS_GetContextOpaque(ctx));
}

// "globals", "project", "environment", "iterationData", "local", and
// "variables" (the first map holding the key, in the order local,
// iterationData, environment, project, globals); other names find nothing.
std::optional<std::string> scope_for_read(const VariableScopes& scopes, std::string_view scope,
                                          std::string_view key);

// The map a write to `scope` changes: "variables" and "local" write the
// local map; "iterationData" and unknown names write nothing.
VariableMap* scope_for_write(VariableScopes& scopes, std::string_view scope);

// Sets __qor_console, __qor_send, __qor_test, __qor_var_get,
// __qor_var_set, __qor_var_unset and __qor_var_has on the global object, in
// that order. The first failure is returned as its text.
std::optional<std::string> register_host_functions(JSContext* ctx);

}  // namespace quorvane::scripting
