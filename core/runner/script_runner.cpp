/*
 * Provides the default way to run a script step: blank scripts give a default outcome at once,
 * others go to a script thread.
 */
#include "core/runner/script_runner.h"

#include <optional>
#include <utility>

#include "core/scripting/script_thread.h"
#include "core/text/unicode.h"

namespace quorvane::runner {
namespace {

boost::asio::awaitable<scripting::ScriptOutcome> run_in_sandbox(ScriptCall call) {
    // A blank step costs neither a thread nor a copy of the response.
    if (text::trim_unicode_whitespace(call.script).empty()) co_return scripting::ScriptOutcome{};
    std::optional<run::HttpResponse> response;
    // The borrowed response is copied so that the copy can be moved into the thread call, leaving
    // the caller's intact; a null pointer stays an empty optional.
    if (call.response) response = *call.response;
    co_return co_await scripting::run_script_on_thread(call.limits, call.script, call.request, call.scopes,
                                                       call.output, call.executor, std::move(response),
                                                       call.phase);
}

}  // namespace

const ScriptRunner& sandbox_script_runner() {
    static const ScriptRunner runner = [](ScriptCall call) { return run_in_sandbox(call); };
    return runner;
}

}  // namespace quorvane::runner
