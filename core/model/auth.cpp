/*
 * Gives Auth plain functions for its JSON traffic, one for each input kind, so that callers need
 * not name the json templates. A reader takes a text reader, a value tree or a buffered value and
 * returns the Auth or a json::Error; the writers fill a string or Writer owned by the caller. The
 * accepted form is set by the descriptions in auth.h, not here.
 */
#include "core/model/auth.h"

#include "core/text/unicode.h"

namespace quorvane::model {

Auth clone_auth(const Auth& auth) {
    return auth;
}

bool is_authorization_name(std::string_view name) {
    return text::equals_ignoring_ascii_case(name, "authorization");
}

Result<Auth, json::Error> deserialize_auth_json(json::TextReader& reader) {
    return json::read<Auth>(json::TextSrc(reader));
}
Result<Auth, json::Error> deserialize_auth_arg(const json::Value& v) {
    return json::from_value<Auth>(v);
}
Result<Auth, json::Error> deserialize_auth_value(const json::Value& v) {
    return json::from_value<Auth>(v);
}
// Takes the buffer by value and moves it on, so a caller that still needs it has to pass a copy.
Result<Auth, json::Error> deserialize_auth_content(json::Buffered b) {
    return json::from_buffered<Auth>(std::move(b));
}
Result<Auth, json::Error> deserialize_auth_core_value(const json::Value& v) {
    return json::from_value<Auth>(v);
}
Result<Auth, json::Error> deserialize_auth_core(json::Buffered b) {
    return json::from_buffered<Auth>(std::move(b));
}
void serialize_auth_compact(const Auth& auth, std::string& out) {
    json::write_compact(auth, out);
}
void serialize_auth_pretty(const Auth& auth, json::Writer& w) {
    json::write(w, auth);
}

}  // namespace quorvane::model
