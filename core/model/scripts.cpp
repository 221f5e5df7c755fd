/*
 * Instantiates the generic JSON readers for Scripts: one consumes a buffered value, the other
 * reads a value tree.
 */
#include "core/model/scripts.h"

namespace quorvane::model {

Result<Scripts, json::Error> deserialize_scripts_core(json::Buffered b) {
    return json::from_buffered<Scripts>(std::move(b));
}
Result<Scripts, json::Error> scripts_from_value(const json::Value& v) {
    return json::from_value<Scripts>(v);
}

}  // namespace quorvane::model
