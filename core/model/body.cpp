/*
 * Picks the language of a raw body from a content type or name, and gives Body its JSON entry
 * points. The two halves are independent: the readers and writers follow the descriptions in
 * body.h, while the language lookup is a plain substring search whose order of tests decides.
 */
#include "core/model/body.h"

#include "core/text/unicode.h"

namespace quorvane::model {

BodyLanguage body_language_from_name(std::optional<std::string_view> name) {
    // A missing name is treated as empty text, which contains none of the words and so ends as
    // text.
    const std::string lower = text::to_lower_ascii(name.value_or(std::string_view{}));
    // xml before html: "application/xhtml+xml" is xml.
    if (lower.find("json") != std::string::npos) return BodyLanguage::json;
    if (lower.find("xml") != std::string::npos) return BodyLanguage::xml;
    if (lower.find("html") != std::string::npos) return BodyLanguage::html;
    // The whole word is needed: "text/javascript" matches here, while "application/ecmascript"
    // falls through to text.
    if (lower.find("javascript") != std::string::npos) return BodyLanguage::javascript;
    return BodyLanguage::text;
}

Result<Body, json::Error> deserialize_body_content(json::Buffered b) {
    return json::from_buffered<Body>(std::move(b));
}
Result<Body, json::Error> deserialize_body_arg(const json::Value& v) {
    return json::from_value<Body>(v);
}
Result<Body, json::Error> deserialize_body_core(json::Buffered b) {
    return json::from_buffered<Body>(std::move(b));
}
void serialize_body_compact(const Body& body, std::string& out) {
    json::write_compact(body, out);
}
void serialize_body_pretty(const Body& body, json::Writer& w) {
    json::write(w, body);
}

}  // namespace quorvane::model
