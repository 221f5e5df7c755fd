/*
 * Each function hands its work to the generic JSON layer, which is driven by the field tables
 * declared with the types. Text goes through decode, which adds a line and column to errors;
 * parsed values go through from_value or argument, whose errors have none.
 */
#include "core/model/variable.h"

namespace quorvane::model {

Result<std::vector<Variable>, json::Error> decode_globals_doc(std::string_view text) {
    return json::decode<std::vector<Variable>>(text);
}
// The document must be the whole text: anything but blanks after the object is an error.
Result<Environment, json::Error> decode_environment_doc(std::string_view text) {
    return json::decode<Environment>(text);
}
void serialize_variable_compact(const Variable& v, std::string& out) {
    json::write_compact(v, out);
}
void serialize_environment_compact(const Environment& e, std::string& out) {
    json::write_compact(e, out);
}
void serialize_globals_compact(const std::vector<Variable>& globals, std::string& out) {
    json::write_compact(globals, out);
}
void serialize_variable_pretty(const Variable& v, json::Writer& w) {
    json::write(w, v);
}
// The caller's writer decides the layout; nothing here makes it indented.
void serialize_environment_pretty(const Environment& e, json::Writer& w) {
    json::write(w, e);
}

// The two names go into the error message, so they must match the command and its argument.
Result<Environment, json::Error> decode_environment_argument(const json::Value& args) {
    return json::argument<Environment>(args, "save_environment", "environment");
}

Result<Variable, json::Error> variable_from_value(const json::Value& v) {
    return json::from_value<Variable>(v);
}
Result<Environment, json::Error> environment_from_value(const json::Value& v) {
    return json::from_value<Environment>(v);
}
Result<std::vector<Environment>, json::Error> environment_list_from_core_value(const json::Value& v) {
    return json::from_value<std::vector<Environment>>(v);
}

}  // namespace quorvane::model
