#pragma once
// Runs one script step the way the request pipeline does and keeps what the
// caller sees afterwards.

#include <optional>
#include <string>

#include "core/http/executor.h"
#include "core/scripting/script_thread.h"

namespace quorvane::scripting::testing {

struct StepRun {
    ScriptOutcome outcome;
    run::PreparedRequest request;
    VariableScopes scopes;
    ScriptOutput output;
    // The console messages, one a line.
    std::string log() const {
        std::string text;
        for (const auto& line : outcome.console) {
            if (!text.empty()) text += '\n';
            text += line.message;
        }
        return text;
    }
};

inline run::PreparedRequest sample_request() {
    return {"GET", "http://127.0.0.1:9/start", {{"A", "1"}}, run::NoneBody{}};
}

// Far more than any step of these tests takes, even under a sanitizer on
// a machine whose every core is busy: a test of an outcome reached inside
// the time limit must never meet it. Tests of the limit set their own.
inline constexpr ScriptLimits kRoomyLimits{60000, 64 * 1024 * 1024};

struct Step {
    explicit Step(std::string text, ScriptPhase step_phase = ScriptPhase::PreRequest,
                  std::optional<run::HttpResponse> step_response = std::nullopt)
        : script(std::move(text)), phase(step_phase), response(std::move(step_response)) {}

    std::string script;
    ScriptPhase phase = ScriptPhase::PreRequest;
    std::optional<run::HttpResponse> response;
    ScriptLimits limits = kRoomyLimits;
    run::PreparedRequest request = sample_request();
    VariableScopes scopes;
    ScriptOutput output;  // what earlier steps of the request handed back
    http::HttpExecutor executor;

    StepRun run() const {
        StepRun result{{}, request, scopes, output};
        result.outcome = run_script_and_wait(limits, script, result.request, result.scopes, result.output,
                                             executor, response, phase);
        return result;
    }
};

}  // namespace quorvane::scripting::testing
