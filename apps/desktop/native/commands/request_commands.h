#pragma once
// send_request and run_project: requests of a stored project through the
// request pipeline, with the store work around it that the pipeline leaves
// to its caller: loading the run context, masking secrets, and keeping the
// values that scripts set as local current values.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/model/request_item.h"
#include "core/run/request_run.h"
#include "core/run/run_options.h"
#include "core/run/run_summary.h"
#include "core/runner/script_runner.h"

namespace quorvane::commands {

// One request as the user sees it: a draft takes the place of the stored
// request in memory only. The lock is held for the load and again for the
// write-back, never while the request or its scripts run. A failed
// write-back is one console line at the end of the run, not a failure.
boost::asio::awaitable<Result<run::RequestRun, CommandError>> send_request(
    AppState& state, const text::Uuid& project_id, const text::Uuid& request_id,
    const std::optional<text::Uuid>& environment_id, std::optional<model::RequestItem> draft,
    const runner::ScriptRunner& scripts = runner::sandbox_script_runner());

// Emits "run://event" as it goes: each request's event when the run's next
// event is produced, the last one and "finished" after the write-back, just
// before the answer.
boost::asio::awaitable<Result<run::RunSummary, CommandError>> run_project(
    CommandHost& host, AppState& state, std::string run_id, const text::Uuid& project_id,
    const std::optional<text::Uuid>& environment_id, run::RunOptions options,
    const runner::ScriptRunner& scripts = runner::sandbox_script_runner());

// "Could not save current values: {message}", level "error".
run::ConsoleLine write_back_failure_line(const CommandError& error);

}  // namespace quorvane::commands
