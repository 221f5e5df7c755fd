#pragma once
// Suites, their runs, the test e-mail and the schedule preview: each one
// authorised call to the server, its 2xx answer read as the records of
// answers.h (or not read at all).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/server/client/typed_calls.h"
#include "core/server/records/suite.h"
#include "core/server/records/suite_run.h"
#include "core/server/records/suite_summary.h"
#include "core/text/uuid.h"

namespace quorvane::server::client {

// GET /projects/{id}/suites.
boost::asio::awaitable<Result<std::vector<records::SuiteSummary>, ServerError>> list_suites_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id);
// GET /suites/{id}.
boost::asio::awaitable<Result<records::Suite, ServerError>> get_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id);
// POST /projects/{id}/suites with the suite's input.
boost::asio::awaitable<Result<records::Suite, ServerError>> create_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid project_id, records::SuiteInput input);
// PUT /suites/{id} with If-Match: the version goes exactly as the caller
// gives it; the server refuses a stale one with a version conflict.
boost::asio::awaitable<Result<records::Suite, ServerError>> update_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id, std::int64_t expected_version,
    records::SuiteInput input);
// DELETE /suites/{id}.
boost::asio::awaitable<Status<ServerError>> delete_suite_call(std::shared_ptr<ServerClient> client,
                                                              text::Uuid suite_id);

// POST /suites/{id}/runs, with no body at all (so no content type either).
boost::asio::awaitable<Result<records::RunStarted, ServerError>> run_suite_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id);
// GET /suites/{id}/runs, or ...?before={runId} for the page after that run.
boost::asio::awaitable<Result<records::RunsPage, ServerError>> list_suite_runs_call(
    std::shared_ptr<ServerClient> client, text::Uuid suite_id, std::optional<text::Uuid> before);
// GET /suite-runs/{id}.
boost::asio::awaitable<Result<records::SuiteRun, ServerError>> get_suite_run_call(
    std::shared_ptr<ServerClient> client, text::Uuid run_id);

// POST /suites/{id}/test-email {}.
boost::asio::awaitable<Status<ServerError>> send_test_email_call(std::shared_ptr<ServerClient> client,
                                                                 text::Uuid suite_id);
// POST /schedules/preview {"schedule"}.
boost::asio::awaitable<Result<records::SchedulePreview, ServerError>> preview_schedule_call(
    std::shared_ptr<ServerClient> client, std::string schedule);

}  // namespace quorvane::server::client
