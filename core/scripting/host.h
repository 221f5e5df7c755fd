#pragma once
// The host side of a script step: the state the host functions write into
// and the variable scopes they read and change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <quickjs.h>

#include "core/run/console_line.h"
#include "core/run/test_result.h"
#include "core/scripting/script_output.h"
#include "core/scripting/variable_scopes.h"

namespace quorvane::scripting {

class SendHost;

// One per step, touched only on its script thread.
struct ScriptHostState {
    std::vector<run::ConsoleLine> console;
    std::vector<run::TestResult> tests;
    VariableScopes scopes;  // the step's copy of the request's maps

    // Console lines, test results and what the variable maps grew by live
    // outside the engine, where its memory limit does not reach them; they
    // count together against this instead (the step's memory limit), shared
    // with the request's earlier steps.
    std::uint64_t output_limit = 67108864;

    // Starts the step where the request's earlier steps left off: what they
    // used is spent, and a list they cut stays cut.
    void resume(const ScriptOutput& earlier);
    const ScriptOutput& output() const { return output_; }

    // Past the limit further lines are dropped, after one line that says so.
    void add_console(run::ConsoleLine line);
    bool console_full() const { return output_.console_cut; }
    // Past the limit further results are dropped, after one failed result
    // that says so: a dropped failure must not read as a pass.
    void add_test(run::TestResult result);
    // False, with nothing changed, when the write would take the output
    // past the limit.
    bool set_variable(VariableMap& map, std::string key, std::string value);
    void unset_variable(VariableMap& map, std::string_view key);

    // "a script hands back at most {limit} bytes of console lines, test
    // results and variables"
    std::string limit_text() const;

  private:
    bool charge(std::uint64_t bytes);
    void credit(std::uint64_t bytes);

    ScriptOutput output_;
    std::uint64_t given_ = 0;  // what the step started with, spent by earlier steps
};

// What the host functions of one context reach, through the context's opaque pointer.
struct StepContext {
    ScriptHostState* host = nullptr;
    SendHost* send = nullptr;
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
