#pragma once
// How the pipeline runs one script step: normally the sandbox on its own
// script thread; tests that isolate the pipeline put a fake in its place.

#include <functional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "core/http/executor.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"
#include "core/scripting/script_limits.h"
#include "core/scripting/script_outcome.h"
#include "core/scripting/script_output.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::runner {

// The same for every step of every phase.
inline constexpr scripting::ScriptLimits kPipelineScriptLimits{5000, 67108864};

// One step. `request` may be replaced only in the pre-request phase;
// `scopes` receives the maps the step hands back and `output` what the
// request's steps have handed back so far, this one included; `response` is
// set in the test phase only. Everything is borrowed until the step completes.
struct ScriptCall {
    scripting::ScriptLimits limits;
    std::string_view script;
    scripting::ScriptPhase phase = scripting::ScriptPhase::PreRequest;
    run::PreparedRequest& request;
    variables::VariableScopes& scopes;
    scripting::ScriptOutput& output;
    const http::HttpExecutor& executor;
    const run::HttpResponse* response = nullptr;
};

using ScriptRunner = std::function<boost::asio::awaitable<scripting::ScriptOutcome>(ScriptCall)>;

// Runs each non-blank step on a new script thread with a fresh engine.
const ScriptRunner& sandbox_script_runner();

}  // namespace quorvane::runner
