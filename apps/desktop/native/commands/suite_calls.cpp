// Suites, their runs, the test e-mail and the schedule preview: each one
// authorised call to the server, whose answer is passed on as the records
// read from it. Nothing is kept locally.

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "core/server/records/answers.h"

namespace quorvane::commands {
namespace {

using server::client::Method;
namespace records = server::records;

std::string project_suites_path(const text::Uuid& project_id) {
    return "/projects/" + text::to_string(project_id) + "/suites";
}

std::string suite_path(const text::Uuid& suite_id) {
    return "/suites/" + text::to_string(suite_id);
}

}  // namespace

CommandError send_test_email_error(const server::ServerError& error) {
    if (error.kind == server::ServerErrorKind::Server && !error.code.empty())
        return command_error_new(error.code, error.message);
    return server_error_to_command_error(error);
}

CommandError preview_schedule_error(const server::ServerError& error) {
    if (error.kind == server::ServerErrorKind::Server && error.status == 400)
        return command_error_new(error.code, error.message);
    return server_error_to_command_error(error);
}

boost::asio::awaitable<CallResult> list_suites_call(CommandHost& host, ProjectIdArgs args) {
    return record_call(host, Method::get, project_suites_path(args.project_id), std::nullopt, std::nullopt,
                       records::decode_suite_summaries);
}

boost::asio::awaitable<CallResult> get_suite_call(CommandHost& host, SuiteIdArgs args) {
    return record_call(host, Method::get, suite_path(args.suite_id), std::nullopt, std::nullopt,
                       records::decode_suite);
}

boost::asio::awaitable<CallResult> create_suite_call(CommandHost& host, CreateSuiteArgs args) {
    return record_call(host, Method::post, project_suites_path(args.project_id),
                       std::optional<json::Value>(records::suite_input_body(args.input)), std::nullopt,
                       records::decode_suite);
}

// The version goes in If-Match exactly as the interface sent it; the server
// refuses a stale one with a version conflict, which the interface resolves.
boost::asio::awaitable<CallResult> update_suite_call(CommandHost& host, UpdateSuiteArgs args) {
    return record_call(host, Method::put, suite_path(args.suite_id),
                       std::optional<json::Value>(records::suite_input_body(args.input)), args.version,
                       records::decode_suite);
}

boost::asio::awaitable<CallResult> delete_suite_call(CommandHost& host, SuiteIdArgs args) {
    return no_record_call(host, Method::del, suite_path(args.suite_id));
}

// No body at all, so no content type either.
boost::asio::awaitable<CallResult> run_suite_call(CommandHost& host, SuiteIdArgs args) {
    return record_call(host, Method::post, suite_path(args.suite_id) + "/runs", std::nullopt, std::nullopt,
                       records::decode_run_started);
}

boost::asio::awaitable<CallResult> list_suite_runs_call(CommandHost& host, SuiteRunsArgs args) {
    std::string path = suite_path(args.suite_id) + "/runs";
    if (args.before) path += "?before=" + text::to_string(*args.before);
    return record_call(host, Method::get, std::move(path), std::nullopt, std::nullopt,
                       records::decode_runs_page);
}

boost::asio::awaitable<CallResult> get_suite_run_call(CommandHost& host, SuiteRunIdArgs args) {
    return record_call(host, Method::get, "/suite-runs/" + text::to_string(args.run_id), std::nullopt,
                       std::nullopt, records::decode_suite_run);
}

boost::asio::awaitable<CallResult> send_test_email_call(CommandHost& host, SuiteIdArgs args) {
    return no_record_call(host, Method::post, suite_path(args.suite_id) + "/test-email",
                          std::optional<json::Value>(json::Value::object()), send_test_email_error);
}

boost::asio::awaitable<CallResult> preview_schedule_call(CommandHost& host, ScheduleArgs args) {
    json::Value body = json::Value::object();
    body["schedule"] = args.schedule;
    return record_call(host, Method::post, "/schedules/preview", std::optional<json::Value>(std::move(body)),
                       std::nullopt, records::decode_schedule_preview, preview_schedule_error);
}

}  // namespace quorvane::commands
