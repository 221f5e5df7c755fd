#pragma once
// One script step inside a fresh engine: runtime with the step's memory
// limit and a deadline interrupt, a full context prepared with the host
// functions, phase globals, chai, the bootstrap and the user's script, then
// the drain of promise jobs and host requests, and in the pre-request phase
// the read-back of the request.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>

#include "core/http/executor.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request.h"
#include "core/scripting/compiled_scripts.h"
#include "core/scripting/engine.h"
#include "core/scripting/engine_reserve.h"
#include "core/scripting/host.h"
#include "core/scripting/script_limits.h"

namespace quorvane::scripting {

struct PhaseInputs {
    ScriptLimits limits;
    std::string_view script;  // as stored; wrapped here
    const run::PreparedRequest& request;
    const std::optional<run::HttpResponse>& response;
    ScriptPhase phase = ScriptPhase::PreRequest;
    ScriptHostState& host;
    const http::HttpExecutor& executor;
    std::chrono::steady_clock::time_point deadline;
    // Waits end here; none: the step waits as long as it has to.
    std::optional<std::chrono::steady_clock::time_point> hard_stop;
    // The script thread's own context: host results arrive through it.
    boost::asio::io_context& io;
    const ChaiCompilation& chai;
    // An engine made ahead on this thread, with the library evaluated; the
    // phase takes it. None: the phase makes its own.
    PreparedEngine* prepared = nullptr;
};

// A finished step's runtime and context, holding no value any more. The
// script thread frees them after it has handed its result over, so that
// the caller never waits for that.
class RetiredEngine {
  public:
    RetiredEngine(std::unique_ptr<JSRuntime, RuntimeDeleter> rt,
                  std::unique_ptr<JSContext, ContextDeleter> ctx)
        : rt_(std::move(rt)), ctx_(std::move(ctx)) {}

  private:
    std::unique_ptr<JSRuntime, RuntimeDeleter> rt_;  // declared first: freed last
    std::unique_ptr<JSContext, ContextDeleter> ctx_;
};

struct PhaseResult {
    std::optional<std::string> error;
    std::optional<run::PreparedRequest> request;  // the pre-request read-back
    // The hard stop ended a wait, or the interrupt the script.
    bool abandoned = false;
    std::unique_ptr<RetiredEngine> engine;
};

PhaseResult run_script_phase(const PhaseInputs& inputs);

// "(async () => {\n" + script + "\n})()": top-level await and return work,
// declarations stay local, and every failure rejects the promise.
std::string wrap_user_script(std::string_view script);

}  // namespace quorvane::scripting
