/*
 * Reads and writes run records on behalf of callers that handle larger JSON texts. The named
 * readers are thin wrappers over two templates: one reads a value at the scanner's position, the
 * other steps through an enclosing array. Both leave the scanner with the caller, who goes on from
 * there.
 */
#include "core/run/request_run_json.h"

namespace quorvane::run {
namespace {

template <class T>
Result<T, json::Error> read_at(json::TextReader& reader) {
    auto value = json::Codec<T>::read(json::TextSrc(reader));
    // The codec's error passes through the reader, which knows the place in the text.
    if (!value.ok()) return fail(reader.fix(std::move(value).error()));
    return value;
}

template <class T>
Result<std::optional<T>, json::Error> next_element(json::TextSrc::Array& array) {
    if (!QV_TRY(array.next())) return std::optional<T>{};
    // The outer optional is built explicitly, so a null element gives a filled outer with an empty
    // inner, distinct from the array's end.
    return std::optional<T>(QV_TRY(json::Codec<T>::read(array.element())));
}

}  // namespace

Result<RequestRun, json::Error> deserialize_request_run(json::TextReader& reader) {
    return read_at<RequestRun>(reader);
}
Result<PreparedRequest, json::Error> deserialize_prepared_request_json(json::TextReader& reader) {
    return read_at<PreparedRequest>(reader);
}
Result<PreparedBody, json::Error> deserialize_prepared_body_json(json::TextReader& reader) {
    return read_at<PreparedBody>(reader);
}
Result<HttpResponse, json::Error> deserialize_http_response_json(json::TextReader& reader) {
    return read_at<HttpResponse>(reader);
}
Result<RunSummary, json::Error> deserialize_run_summary_json(json::TextReader& reader) {
    return read_at<RunSummary>(reader);
}
Result<TestResult, json::Error> deserialize_test_result_json(json::TextReader& reader) {
    return read_at<TestResult>(reader);
}
Result<ConsoleLine, json::Error> deserialize_console_line_json(json::TextReader& reader) {
    return read_at<ConsoleLine>(reader);
}
Result<std::vector<MultipartField>, json::Error> deserialize_multipart_field_list_json(
    json::TextReader& reader) {
    return read_at<std::vector<MultipartField>>(reader);
}
Result<std::vector<TestResult>, json::Error> deserialize_test_result_list_json(json::TextReader& reader) {
    return read_at<std::vector<TestResult>>(reader);
}
Result<std::vector<ConsoleLine>, json::Error> deserialize_console_line_list_json(json::TextReader& reader) {
    return read_at<std::vector<ConsoleLine>>(reader);
}
Result<HeaderList, json::Error> deserialize_header_pair_list_json(json::TextReader& reader) {
    return read_at<HeaderList>(reader);
}

Result<std::optional<std::optional<RunSummary>>, json::Error> json_next_run_summary(
    json::TextSrc::Array& array) {
    return next_element<std::optional<RunSummary>>(array);
}
Result<std::optional<std::vector<ConsoleLine>>, json::Error> json_next_console_line_list(
    json::TextSrc::Array& array) {
    return next_element<std::vector<ConsoleLine>>(array);
}

std::string request_run_to_json(const RequestRun& run) {
    return json::to_compact(run);
}

std::string request_run_to_json(RequestRun&& run) {
    std::string out;
    json::Writer w(out);
    // The loan must come before the write, which is when the body is encoded.
    if (run.response) w.lend(run.response->body);
    json::write(w, run);
    w.finish();
    // Cleared only after finish, as the writer may use the lent storage until then. The caller's
    // run keeps its response, now with an empty body, while size_bytes still has its old value.
    if (run.response) run.response->body.clear();
    return out;
}

}  // namespace quorvane::run
