/*
 * Maps the suite operations onto the shared request helpers. A function here picks the method,
 * builds the path from the ids, wraps its input as JSON where there is one, and names the decoder
 * that turns the answer into a record. Sending, authorisation and status checks are left to those
 * helpers, and the functions hold no state between calls.
 */
#include "core/server/client/suite_calls.h"

#include <utility>

namespace quorvane::server::client {
namespace {

// The collection path under a project, shared by listing (GET) and creating (POST). It begins with
// "/" because the client appends it directly to "{base}/api/v1".
std::string project_suites_path(const text::Uuid& project_id) {
    return "/projects/" + text::to_string(project_id) + "/suites";
}

// The path of one suite; the runs and test e-mail calls append their own segment to it. The text
// of a UUID is hex digits and hyphens, so it needs no escaping.
std::string suite_path(const text::Uuid& suite_id) {
    return "/suites/" + text::to_string(suite_id);
}

}  // namespace

boost::asio::awaitable<Result<std::vector<records::SuiteSummary>, ServerError>> list_suites_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id) {
    // Not a coroutine: it hands back the helper's awaitable, so the caller's co_await drives the
    // request directly.
    return get_json(std::move(client), project_suites_path(project_id), records::decode_suite_summaries);
}

boost::asio::awaitable<Result<records::Suite, ServerError>> get_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id) {
    return get_json(std::move(client), suite_path(suite_id), records::decode_suite);
}

boost::asio::awaitable<Result<records::Suite, ServerError>> create_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id, records::SuiteInput input) {
    // The absent version means no If-Match is sent, since a new suite has no earlier version to
    // compare with.
    return request_json(std::move(client), Method::post, project_suites_path(project_id), std::nullopt,
                        std::optional<json::Value>(records::suite_input_body(input)), records::decode_suite);
}

boost::asio::awaitable<Result<records::Suite, ServerError>> update_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id, std::int64_t expected_version,
    records::SuiteInput input) {
    // The same body and decoder as for creation, but with the expected version, which is what lets
    // the server refuse an edit based on a stale copy.
    return request_json(std::move(client), Method::put, suite_path(suite_id), expected_version,
                        std::optional<json::Value>(records::suite_input_body(input)), records::decode_suite);
}

boost::asio::awaitable<Status<ServerError>> delete_suite_call(std::shared_ptr<ServerClient> client,
                                                              text::Uuid suite_id) {
    return send_without_record(std::move(client), Method::del, suite_path(suite_id));
}

boost::asio::awaitable<Result<records::RunStarted, ServerError>> run_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id) {
    // An empty optional means no body, which differs from an optional holding an empty object, as
    // the test e-mail call sends.
    return request_json(std::move(client), Method::post, suite_path(suite_id) + "/runs", std::nullopt,
                        std::optional<json::Value>(), records::decode_run_started);
}

boost::asio::awaitable<Result<records::RunsPage, ServerError>> list_suite_runs_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id, std::optional<text::Uuid> before) {
    std::string path = suite_path(suite_id) + "/runs";
    // Without a run id the query is left out altogether and the first page is asked for; with one
    // the path ends in "/runs?before=" and that id.
    if (before) path += "?before=" + text::to_string(*before);
    return get_json(std::move(client), std::move(path), records::decode_runs_page);
}

boost::asio::awaitable<Result<records::SuiteRun, ServerError>> get_suite_run_call(
    std::shared_ptr<ServerClient> client, text::Uuid run_id) {
    // A run is addressed by its own id alone, so the caller needs no suite id here.
    return get_json(std::move(client), "/suite-runs/" + text::to_string(run_id), records::decode_suite_run);
}

boost::asio::awaitable<Status<ServerError>> send_test_email_call(std::shared_ptr<ServerClient> client,
                                                                 text::Uuid suite_id) {
    // The body is an empty JSON object, so "{}" goes out with a JSON content type.
    return send_without_record(std::move(client), Method::post, suite_path(suite_id) + "/test-email",
                               std::optional<json::Value>(json::Value::object()));
}

boost::asio::awaitable<Result<records::SchedulePreview, ServerError>> preview_schedule_call(
    std::shared_ptr<ServerClient> client, std::string schedule) {
    // The schedule travels inside the JSON body, so its spaces and punctuation need no escaping
    // for a path or query.
    json::Value body = json::Value::object();
    body["schedule"] = std::move(schedule);
    return request_json(std::move(client), Method::post, "/schedules/preview", std::nullopt,
                        std::optional<json::Value>(std::move(body)), records::decode_schedule_preview);
}

}  // namespace quorvane::server::client
