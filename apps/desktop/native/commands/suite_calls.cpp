// Suites, their runs, the test e-mail and the schedule preview: each one
// call of the server client whose answer is passed on as the records read
// from it. Nothing is kept locally.

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "core/server/client/suite_calls.h"

namespace quorvane::commands {

namespace client = server::client;

// Keeps the server's own code and message when it sent a code. A server error with an empty code,
// or an error of another kind, gets the general mapping.
CommandError send_test_email_error(const server::ServerError& error) {
    if (error.kind == server::ServerErrorKind::Server && !error.code.empty())
        return server_code_error(error.code, error.message);
    return server_error_to_command_error(error);
}

// Only a status 400 keeps the server's code and message, so the interface can show what is wrong
// with the schedule. A 404, for example, gets the general mapping.
CommandError preview_schedule_error(const server::ServerError& error) {
    if (error.kind == server::ServerErrorKind::Server && error.status == 400)
        return server_code_error(error.code, error.message);
    return server_error_to_command_error(error);
}

boost::asio::awaitable<Answer<std::vector<server::records::SuiteSummary>>> list_suites_call(CommandHost& host, ProjectIdArgs args) {
    // This is a plain function that returns the awaitable, so args is gone before the work ends.
    // That is sound because server_call takes its arguments by value and the coroutine keeps its
    // own copies; passing references through would leave them dangling. The calls below rely on
    // the same.
    return server_call(host, client::list_suites_call, args.project_id);
}

boost::asio::awaitable<Answer<server::records::Suite>> get_suite_call(CommandHost& host, SuiteIdArgs args) {
    return server_call(host, client::get_suite_call, args.suite_id);
}

boost::asio::awaitable<Answer<server::records::Suite>> create_suite_call(CommandHost& host, CreateSuiteArgs args) {
    // The id is copied and the larger input is moved, as args is not used again.
    return server_call(host, client::create_suite_call, args.project_id, std::move(args.input));
}

// The version goes exactly as the interface sent it; the interface resolves
// the version conflict of a stale one.
boost::asio::awaitable<Answer<server::records::Suite>> update_suite_call(CommandHost& host, UpdateSuiteArgs args) {
    return server_call(host, client::update_suite_call, args.suite_id, args.version, std::move(args.input));
}

boost::asio::awaitable<Answer<Unit>> delete_suite_call(CommandHost& host, SuiteIdArgs args) {
    // The server call reads no record, so success carries only Unit.
    return server_call(host, client::delete_suite_call, args.suite_id);
}

boost::asio::awaitable<Answer<server::records::RunStarted>> run_suite_call(CommandHost& host, SuiteIdArgs args) {
    return server_call(host, client::run_suite_call, args.suite_id);
}

boost::asio::awaitable<Answer<server::records::RunsPage>> list_suite_runs_call(CommandHost& host, SuiteRunsArgs args) {
    return server_call(host, client::list_suite_runs_call, args.suite_id, args.before);
}

boost::asio::awaitable<Answer<server::records::SuiteRun>> get_suite_run_call(CommandHost& host, SuiteRunIdArgs args) {
    return server_call(host, client::get_suite_run_call, args.run_id);
}

boost::asio::awaitable<Answer<Unit>> send_test_email_call(CommandHost& host, SuiteIdArgs args) {
    // The special mapping sees errors of the server call alone. A missing sign-in ends
    // mapped_server_call earlier, with the error from signed_in_client.
    return mapped_server_call(host, send_test_email_error, client::send_test_email_call, args.suite_id);
}

boost::asio::awaitable<Answer<server::records::SchedulePreview>> preview_schedule_call(CommandHost& host, ScheduleArgs args) {
    return mapped_server_call(host, preview_schedule_error, client::preview_schedule_call,
                              std::move(args.schedule));
}

}  // namespace quorvane::commands
