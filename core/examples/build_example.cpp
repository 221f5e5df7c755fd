/*
 * Turns a run's response and a copy of the stored request into an example, and appends an example
 * to a request in a project. Building reads its inputs and touches no project; adding looks the
 * request up by id and changes only its list of examples. Response headers and body pass through
 * masking before they are stored, and both steps report failure as an error value.
 */
#include "core/examples/build_example.h"

#include <string>
#include <utility>
#include <variant>

#include "core/examples/masking.h"
#include "core/model/item_tree.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::examples {
namespace {

std::string example_name(std::string_view given, const run::HttpResponse& response) {
    std::string name(text::trim_unicode_whitespace(given));
    if (!name.empty()) return name;
    const std::string fallback = std::to_string(response.status) + " " + response.status_text;
    // Trimmed again because an empty status text leaves a trailing space: status 204 without text
    // gives "204 ", stored as "204".
    return std::string(text::trim_unicode_whitespace(fallback));
}

model::ExampleRequest example_request(const model::RequestItem& request) {
    model::ExampleRequest out;
    out.method = request.method;
    out.url = request.url;
    for (const auto& row : request.headers)
        if (row.enabled) out.headers.push_back(row);
    out.body = request.body;
    return out;
}

// The first Content-Type of the response, empty when it has none.
std::string_view content_type(const run::HttpResponse& response) {
    for (const auto& [name, value] : response.headers)
        if (text::equals_ignoring_ascii_case(name, "content-type")) return value;
    return {};
}

std::string example_body(const run::HttpResponse& response, std::vector<std::string>* masked_paths) {
    // Masking comes before the cut, since JSON cut short is generally no longer valid JSON.
    MaskedBody masked = mask_json_body(text::utf8_lossy(response.body), content_type(response));
    if (masked_paths != nullptr) *masked_paths = std::move(masked.masked_paths);
    std::string body = std::move(masked.text);
    // The limit counts bytes of the masked text, and exactly 262144 are kept whole. The suffix is
    // added after the cut, on top of the limit.
    if (body.size() <= EXAMPLE_BODY_LIMIT) return body;
    // A cut inside a character leaves its leading bytes, which become one U+FFFD.
    std::string cut = text::utf8_lossy(std::string_view(body).substr(0, EXAMPLE_BODY_LIMIT));
    cut.append(kTruncationSuffix);
    return cut;
}

}  // namespace

std::string ExampleError::message() const {
    if (kind == Kind::NoResponse) return "the run has no response to save";
    return "request " + text::to_string(request_id) + " was not found in the project";
}

Result<model::Example, ExampleError> build_example_from_run(std::string_view name,
                                                            const model::RequestItem& request,
                                                            const run::RequestRun& run,
                                                            text::DateTime saved_at,
                                                            std::vector<std::string>* masked_paths) {
    // Checked first, so on this error the caller's masked_paths keeps its old contents.
    if (!run.response) return fail(ExampleError::no_response());
    const run::HttpResponse& response = *run.response;
    model::Example example;
    example.id = text::new_uuid_v7();
    example.name = example_name(name, response);
    example.request = example_request(request);
    example.status = response.status;
    example.headers = mask_response_headers(response.headers);
    example.body = example_body(response, masked_paths);
    example.saved_at = saved_at;
    return example;
}

Status<ExampleError> add_example_to_request(model::Project& project, const text::Uuid& request_id,
                                            model::Example example) {
    model::Item* item = model::find_request(project, request_id);
    // A folder holds another alternative, so get_if gives null and it ends in the same error as a
    // missing item.
    auto* request = item ? std::get_if<model::RequestItem>(&item->variant) : nullptr;
    if (!request) return fail(ExampleError::request_not_found(request_id));
    request->examples.push_back(std::move(example));
    return Unit{};
}

}  // namespace quorvane::examples
