#pragma once
// JSON form of the record of one sent request, and the readers that the
// server client calls where such a record stands inside its answers.
//
// The record goes out in send_request's answer and in run events, comes back
// as save_example's "run" argument (json::argument<run::RequestRun>) and
// inside the server's suite results (the deserialize_* readers below, on the
// caller's scanner). Every key is always written, so a record passed back
// unchanged always reads.

#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/run/console_line_json.h"
#include "core/run/http_response_json.h"
#include "core/run/prepared_request_json.h"
#include "core/run/request_run.h"
#include "core/run/run_summary_json.h"
#include "core/run/test_result_json.h"

namespace quorvane {

template <>
struct json::Record<run::RequestRun> {
    static constexpr std::string_view expecting = "struct RequestRun";
    static constexpr auto fields = std::tuple{
        json::required("requestId", &run::RequestRun::request_id),
        json::required("requestName", &run::RequestRun::request_name),
        json::required("prepared", &run::RequestRun::prepared),
        json::nullable("response", &run::RequestRun::response),
        json::nullable("error", &run::RequestRun::error),
        json::required("tests", &run::RequestRun::tests),
        json::required("console", &run::RequestRun::console),
        json::nullable("preScriptError", &run::RequestRun::pre_script_error),
        json::nullable("testScriptError", &run::RequestRun::test_script_error),
    };
};

namespace run {

// Readers over a scanner the caller owns, positioned before a value. Server
// answers are read with ReadOptions::limit_skipped_depth off: members the
// records do not have are skipped to any depth. Every failure is positioned.
Result<RequestRun, json::Error> deserialize_request_run(json::TextReader& reader);
Result<PreparedRequest, json::Error> deserialize_prepared_request_json(json::TextReader& reader);
Result<PreparedBody, json::Error> deserialize_prepared_body_json(json::TextReader& reader);
Result<HttpResponse, json::Error> deserialize_http_response_json(json::TextReader& reader);
Result<RunSummary, json::Error> deserialize_run_summary_json(json::TextReader& reader);
Result<TestResult, json::Error> deserialize_test_result_json(json::TextReader& reader);
Result<ConsoleLine, json::Error> deserialize_console_line_json(json::TextReader& reader);
Result<std::vector<MultipartField>, json::Error> deserialize_multipart_field_list_json(
    json::TextReader& reader);
Result<std::vector<TestResult>, json::Error> deserialize_test_result_list_json(json::TextReader& reader);
Result<std::vector<ConsoleLine>, json::Error> deserialize_console_line_list_json(json::TextReader& reader);
Result<HeaderList, json::Error> deserialize_header_pair_list_json(json::TextReader& reader);

// The next element of an enclosing array form: nullopt when the array has
// ended, else the element (for the summary, null gives an empty inner value).
Result<std::optional<std::optional<RunSummary>>, json::Error> json_next_run_summary(
    json::TextSrc::Array& array);
Result<std::optional<std::vector<ConsoleLine>>, json::Error> json_next_console_line_list(
    json::TextSrc::Array& array);

// Compact text, keys in field order.
std::string request_run_to_json(const RequestRun& run);
// The same text, written with the response body's own storage where that
// has room: a large body then becomes its Base64 text in place. The
// response body is gone afterwards.
std::string request_run_to_json(RequestRun&& run);

}  // namespace run
}  // namespace quorvane
