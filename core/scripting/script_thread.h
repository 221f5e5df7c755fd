#pragma once
// One script step away from the caller: on a "qor-script" thread with an
// 8 MiB stack (one of a small pool, running one step at a time), with its
// own event loop and a fresh engine, under the step's time and memory
// limits. The caller's variable maps and its account of the request's
// script output are replaced by the step's final ones; its request only by
// a pre-request step that did not time out.

#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/http/executor.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"
#include "core/scripting/script_limits.h"
#include "core/scripting/script_outcome.h"
#include "core/scripting/script_output.h"
#include "core/scripting/variable_scopes.h"

namespace quorvane::scripting {

// What the script thread hands back: the outcome, the request at the end of
// the run (read back, or the one given), the five maps and the request's
// script output at the end.
struct ScriptThreadResult {
    ScriptOutcome outcome;
    run::PreparedRequest request;
    VariableScopes scopes;
    ScriptOutput output;
};

// Everything a script thread owns: copies of the caller's inputs.
struct ScriptJob {
    ScriptLimits limits;
    std::string script;
    run::PreparedRequest request;
    VariableScopes scopes;
    ScriptOutput output;  // what the request's earlier steps handed back
    http::HttpExecutor executor;
    std::optional<run::HttpResponse> response;
    ScriptPhase phase = ScriptPhase::PreRequest;
};

// Awaits the step without blocking the caller's executor. A blank script
// (only Unicode White_Space) starts no thread and changes nothing. Never
// fails: every failure is an outcome with an error.
boost::asio::awaitable<ScriptOutcome> run_script_on_thread(ScriptLimits limits, std::string_view script,
                                                           run::PreparedRequest& request,
                                                           VariableScopes& scopes, ScriptOutput& output,
                                                           const http::HttpExecutor& executor,
                                                           std::optional<run::HttpResponse> response,
                                                           ScriptPhase phase);

// The same step for callers outside any event loop: blocks the calling
// thread (never the script thread's) until the outcome is there.
ScriptOutcome run_script_and_wait(ScriptLimits limits, std::string_view script, run::PreparedRequest& request,
                                  VariableScopes& scopes, ScriptOutput& output,
                                  const http::HttpExecutor& executor,
                                  std::optional<run::HttpResponse> response, ScriptPhase phase);

// The body of a script thread: builds the thread's event loop and runs the
// timed step on it.
ScriptThreadResult run_script_blocking(ScriptJob job);

}  // namespace quorvane::scripting
