/*
 * Turns the argument records of the request and example calls into command calls, and their
 * results into answers. Sending a request and running a project are coroutines, while reading a
 * data file and saving an example answer directly. A command's failure is passed on as the command
 * error.
 */
#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/examples.h"
#include "apps/desktop/native/commands/request_commands.h"
#include "core/run/request_run_json.h"
#include "core/run/run_summary_json.h"

namespace quorvane::commands {

boost::asio::awaitable<CallResult> send_request_call(AppState& state, SendRequestArgs args) {
    // The commands take the ids by reference and suspend while requests run. The references stay
    // good because args is taken by value and so lives in this coroutine's frame until the end.
    QV_CO_TRY(auto run, co_await send_request(state, args.project_id, args.request_id, args.environment_id,
                                              std::move(args.draft)));
    co_return run::request_run_to_json(std::move(run));
}

boost::asio::awaitable<Answer<run::RunSummary>> run_project_call(CommandHost& host, AppState& state, RunProjectArgs args) {
    QV_CO_TRY(auto summary, co_await run_project(host, state, std::move(args.run_id), args.project_id,
                                                 args.environment_id, std::move(args.options)));
    co_return summary;
}

// The answer is written as the file is read: the rows are never held.
CallResult parse_run_data_call(const ParseRunDataArgs& args) {
    auto rows = runner::parse_run_data(args.content, args.format);
    if (!rows) return fail(data_file_error_to_command_error(rows.error()));
    return std::move(rows).value();
}

Answer<SavedExample> save_example_call(AppState& state, const SaveExampleArgs& args) {
    return 
        QV_TRY(save_example(state, args.project_id, args.request_id, args.name, args.run));
}

}  // namespace quorvane::commands
