#include "core/model/auth.h"

namespace quorvane::model {

Auth clone_auth(const Auth& auth) {
    return auth;
}

bool is_authorization_name(std::string_view name) {
    constexpr std::string_view target = "authorization";
    if (name.size() != target.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != target[i]) return false;
    }
    return true;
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
