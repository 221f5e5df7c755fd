/*
 * Passes the reading and writing of KeyValue rows to the json templates; the Record in key_value.h
 * decides which keys a written row leaves out.
 */
#include "core/model/key_value.h"

namespace quorvane::model {

Result<KeyValue, json::Error> deserialize_key_value_content(json::Buffered b) {
    return json::from_buffered<KeyValue>(std::move(b));
}
Result<KeyValue, json::Error> deserialize_key_value_core(json::Buffered b) {
    return json::from_buffered<KeyValue>(std::move(b));
}
void serialize_key_value_compact(const KeyValue& row, std::string& out) {
    json::write_compact(row, out);
}
void serialize_key_value_pretty(const KeyValue& row, json::Writer& w) {
    json::write(w, row);
}

}  // namespace quorvane::model
