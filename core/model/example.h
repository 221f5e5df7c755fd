/*
 * Describes a stored response together with the request behind it, and how the two map to JSON. An
 * Example holds its ExampleRequest by value, so later edits to the live request leave it as it
 * was. The Records at the end decide which keys must be present; the rest fall back to the
 * members' initial values.
 */
#pragma once
// A saved response of a request, with a copy of the request that produced it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/record.h"
#include "core/model/body.h"
#include "core/model/key_value.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::model {

struct ExampleRequest {
    std::string method;  // no default: an example request without one fails
    // Required in JSON as well, whereas a RequestItem may leave its "url" out.
    std::string url;
    std::vector<KeyValue> headers;
    Body body;
    friend bool operator==(const ExampleRequest&, const ExampleRequest&) = default;
};

struct Example {
    text::Uuid id;
    std::string name;
    ExampleRequest request;
    // Zero is just the value before one is set; JSON has to supply "status".
    std::uint16_t status = 0;
    std::vector<KeyValue> headers;
    // The response body as plain text, unlike request.body, which is a Body with a mode.
    std::string body;
    text::DateTime saved_at;
    friend bool operator==(const Example&, const Example&) = default;
};

Result<Example, json::Error> deserialize_example_content(json::Buffered b);
Result<Example, json::Error> deserialize_example_core(json::Buffered b);
Result<ExampleRequest, json::Error> deserialize_example_request_content(json::Buffered b);
Result<ExampleRequest, json::Error> deserialize_example_request_core(json::Buffered b);
void serialize_example_compact(const Example& e, std::string& out);
void serialize_example_pretty(const Example& e, json::Writer& w);
void serialize_example_request_compact(const ExampleRequest& r, std::string& out);
void serialize_example_request_pretty(const ExampleRequest& r, json::Writer& w);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::Record<model::ExampleRequest> {
    static constexpr std::string_view expecting = "struct ExampleRequest";
    // An object with "method" and "url" is enough: headers then come out empty and the body as
    // none. A missing method is not filled in with GET here, as it is for a RequestItem.
    static constexpr auto fields = std::tuple{
        json::required("method", &model::ExampleRequest::method),
        json::required("url", &model::ExampleRequest::url),
        json::defaulted("headers", &model::ExampleRequest::headers),
        json::defaulted("body", &model::ExampleRequest::body),
    };
};
template <>
struct json::Record<model::Example> {
    static constexpr std::string_view expecting = "struct Example";
    // The JSON key "savedAt" differs from the member name saved_at, so renaming the member does
    // not touch stored documents, but renaming the key does. Leaving out "headers" or "body" gives
    // empty ones; leaving out another key fails.
    static constexpr auto fields = std::tuple{
        json::required("id", &model::Example::id),
        json::required("name", &model::Example::name),
        json::required("request", &model::Example::request),
        json::required("status", &model::Example::status),
        json::defaulted("headers", &model::Example::headers),
        json::defaulted("body", &model::Example::body),
        json::required("savedAt", &model::Example::saved_at),
    };
};

}  // namespace quorvane
