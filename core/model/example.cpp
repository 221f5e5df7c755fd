/*
 * Offers JSON readers and writers for Example and for the ExampleRequest inside it, both through
 * the json templates. The readers consume a buffered value and return the object or a json::Error;
 * the writers fill a string or Writer owned by the caller.
 */
#include "core/model/example.h"

namespace quorvane::model {

Result<Example, json::Error> deserialize_example_content(json::Buffered b) {
    return json::from_buffered<Example>(std::move(b));
}
// Makes the same conversion as deserialize_example_content. A change to the accepted form belongs
// in the Record, which serves both.
Result<Example, json::Error> deserialize_example_core(json::Buffered b) {
    return json::from_buffered<Example>(std::move(b));
}
Result<ExampleRequest, json::Error> deserialize_example_request_content(json::Buffered b) {
    return json::from_buffered<ExampleRequest>(std::move(b));
}
Result<ExampleRequest, json::Error> deserialize_example_request_core(json::Buffered b) {
    return json::from_buffered<ExampleRequest>(std::move(b));
}
void serialize_example_compact(const Example& e, std::string& out) {
    json::write_compact(e, out);
}
void serialize_example_pretty(const Example& e, json::Writer& w) {
    json::write(w, e);
}
void serialize_example_request_compact(const ExampleRequest& r, std::string& out) {
    json::write_compact(r, out);
}
void serialize_example_request_pretty(const ExampleRequest& r, json::Writer& w) {
    json::write(w, r);
}

}  // namespace quorvane::model
