#include "apps/desktop/native/commands/request_commands.h"

#include <utility>
#include <variant>
#include <vector>


#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/request_context.h"
#include "apps/desktop/native/store/run_variables.h"
#include "core/async/back_on_executor.h"
#include "core/model/item_tree.h"
#include "core/run/run_event_json.h"
#include "core/runner/pipeline.h"
#include "core/runner/project_run.h"
#include "core/runner/secret_masking.h"
#include "core/variables/build_scopes.h"

namespace quorvane::commands {
namespace {

// The values of the three scopes that scripts may have changed, stored
// against the context as loaded. With nothing changed the lock is not
// waited for; a database marked unusable still fails as the lock would.
// The lock is waited for on the runtime, never on the HTTP engine's I/O
// thread, where a small exchange may have left the task.
boost::asio::awaitable<Status<CommandError>> write_back(AppState& state, const variables::RunContext& context,
                                                        const variables::VariableScopes& scopes) {
    if (!store::has_script_variable_changes(context, scopes.environment, scopes.project, scopes.globals))
        co_return check_database_usable(state);
    co_await async::back_on_executor();
    QV_CO_TRY(DatabaseGuard guard, lock_database(state));
    auto stored = store::store_script_variable_changes(guard.db(), context, scopes.environment,
                                                       scopes.project, scopes.globals);
    if (!stored) co_return fail(store_error_to_command_error(stored.error()));
    co_return Unit{};
}

run::RequestRun request_not_found_run(const text::Uuid& request_id) {
    run::RequestRun run;
    run.request_id = request_id;
    run.error = "request " + text::to_string(request_id) + " not found";
    return run;
}

// Holds back each requestFinished event until the run's next event, so the
// last request's event can still take the write-back's console line.
class RunEventSink {
  public:
    RunEventSink(CommandHost& host, std::string run_id) : host_(host), run_id_(std::move(run_id)) {}

    void emit_run_event(run::RunEvent event) {
        if (std::holds_alternative<run::RunFinished>(event)) {
            pending_.push_back(std::move(event));
            return;
        }
        emit_run_events();
        if (std::holds_alternative<run::IterationStarted>(event))
            send(event);
        else
            pending_.push_back(std::move(event));
    }

    void emit_run_events() {
        for (const run::RunEvent& event : pending_)
            send(event);
        pending_.clear();
    }

    // The run of the requestFinished event still pending, if any.
    run::RequestRun* pending_run() {
        for (run::RunEvent& event : pending_)
            if (auto* finished = std::get_if<run::RequestFinished>(&event)) return &finished->run;
        return nullptr;
    }

  private:
    void send(const run::RunEvent& event) {
        host_.emit(kRunEvent, run::run_event_payload_json(run_id_, event));
    }

    CommandHost& host_;
    std::string run_id_;
    std::vector<run::RunEvent> pending_;  // at most one requestFinished and the finished event
};

}  // namespace

run::ConsoleLine write_back_failure_line(const CommandError& error) {
    return {"error", "Could not save current values: " + error.message};
}

boost::asio::awaitable<Result<run::RequestRun, CommandError>> send_request(
    AppState& state, const text::Uuid& project_id, const text::Uuid& request_id,
    const std::optional<text::Uuid>& environment_id, std::optional<model::RequestItem> draft,
    const runner::ScriptRunner& scripts) {
    auto loaded = load_request_context(state, project_id, environment_id);
    if (!loaded) co_return fail(loaded.error());
    variables::RunContext context = std::move(*loaded);

    if (auto placed = put_draft(context.project, request_id, std::move(draft)); !placed)
        co_return fail(placed.error());

    variables::VariableScopes scopes = variables::build_variable_scopes(context);
    run::RequestRun run;
    if (auto found = model::find_request_with_folders(context.project, request_id)) {
        run = co_await runner::execute_request_pipeline(context, found->folders, *found->request, scopes,
                                                        state.executor, scripts);
    } else {
        run = request_not_found_run(request_id);
    }

    runner::mask_secrets(run, runner::collect_secret_values(context));
    if (auto stored = co_await write_back(state, context, scopes); !stored)
        run.console.push_back(write_back_failure_line(stored.error()));
    co_return run;
}

boost::asio::awaitable<Result<run::RunSummary, CommandError>> run_project(
    CommandHost& host, AppState& state, std::string run_id, const text::Uuid& project_id,
    const std::optional<text::Uuid>& environment_id, run::RunOptions options,
    const runner::ScriptRunner& scripts) {
    auto loaded = load_request_context(state, project_id, environment_id);
    if (!loaded) co_return fail(loaded.error());
    const variables::RunContext context = std::move(*loaded);

    RunEventSink sink(host, std::move(run_id));
    const runner::RunEventSink emit = [&sink](run::RunEvent event) { sink.emit_run_event(std::move(event)); };
    runner::ProjectRunResult result =
        co_await runner::execute_project_run(context, options, state.executor, emit, scripts);

    if (auto stored = co_await write_back(state, context, result.scopes); !stored) {
        // With no request run, there is no event to carry the line.
        if (run::RequestRun* last = sink.pending_run())
            last->console.push_back(write_back_failure_line(stored.error()));
    }
    sink.emit_run_events();
    co_return result.summary;
}

}  // namespace quorvane::commands
