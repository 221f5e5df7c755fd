#include "core/runner/script_runner.h"

#include <optional>
#include <type_traits>
#include <utility>

#include "core/scripting/script_thread.h"
#include "core/text/unicode.h"

namespace quorvane::runner {
namespace {

template <class To, class From>
void copy_maps(To& to, const From& from) {
    to.globals = {from.globals.begin(), from.globals.end()};
    to.project = {from.project.begin(), from.project.end()};
    to.environment = {from.environment.begin(), from.environment.end()};
    to.iteration_data = {from.iteration_data.begin(), from.iteration_data.end()};
    to.local = {from.local.begin(), from.local.end()};
}

// The sandbox keeps maps of its own type until it takes the pipeline's; the
// step works on copies anyway, so two more small copies change nothing it
// sees.
template <class Scopes>
boost::asio::awaitable<scripting::ScriptOutcome> run_step(ScriptCall call,
                                                          std::optional<run::HttpResponse> response) {
    if constexpr (std::is_same_v<Scopes, variables::VariableScopes>) {
        co_return co_await scripting::run_script_on_thread(call.limits, call.script, call.request,
                                                           static_cast<Scopes&>(call.scopes), call.executor,
                                                           std::move(response), call.phase);
    } else {
        Scopes scopes;
        copy_maps(scopes, call.scopes);
        scripting::ScriptOutcome outcome = co_await scripting::run_script_on_thread(
            call.limits, call.script, call.request, scopes, call.executor, std::move(response), call.phase);
        copy_maps(call.scopes, scopes);
        co_return outcome;
    }
}

boost::asio::awaitable<scripting::ScriptOutcome> run_in_sandbox(ScriptCall call) {
    // A blank step costs neither a thread nor a copy of the response.
    if (text::trim_unicode_whitespace(call.script).empty()) co_return scripting::ScriptOutcome{};
    std::optional<run::HttpResponse> response;
    if (call.response) response = *call.response;
    co_return co_await run_step<scripting::VariableScopes>(call, std::move(response));
}

}  // namespace

const ScriptRunner& sandbox_script_runner() {
    static const ScriptRunner runner = [](ScriptCall call) { return run_in_sandbox(call); };
    return runner;
}

}  // namespace quorvane::runner
