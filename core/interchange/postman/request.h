#pragma once
// The request side of a Postman collection as read: the request (a URL text
// or a request object), its URL, header and form rows, body, descriptions
// and auth objects. Below a request everything is read from the buffered
// request value, so any fault inside one fails the PmRequest choice with
// its single untagged text. Values are kept as found (methods, modes, row
// types and languages are free texts); the conversion judges them.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/record.h"

namespace quorvane::interchange::postman {

// A description object; only its content is kept, not its stated format.
struct PmRichDescription {
    std::string content;
    friend bool operator==(const PmRichDescription&, const PmRichDescription&) = default;
};
// A text or a description object, tried in this order.
using PmDescription = std::variant<std::string, PmRichDescription>;
const std::string& description_text(const PmDescription& description);

// "type" and every other member as found, under its key (null included);
// of two members with one key the later is kept.
struct PmAuth {
    std::string type;
    json::Value parameters = json::Value::object();
    friend bool operator==(const PmAuth&, const PmAuth&) = default;
};

// A query entry. Its value counts only where a URL object without raw text
// is put together from its parts.
struct PmQuery {
    std::string key;
    bool disabled = false;
    std::optional<json::Value> value;
    friend bool operator==(const PmQuery&, const PmQuery&) = default;
};
// A URL object. Raw text, when there is any (an empty one too), is the URL;
// the parts are for a URL object without it. They are held as found, of any
// kind (the format writes host and path as a text or a list), so that no
// part can fail a request whose raw text makes them unused; its variable
// part is not read.
struct PmUrlObject {
    std::optional<std::string> raw;
    std::vector<PmQuery> query;
    std::optional<json::Value> protocol;
    std::optional<json::Value> host;
    std::optional<json::Value> port;
    std::optional<json::Value> path;
    std::optional<json::Value> hash;
    friend bool operator==(const PmUrlObject&, const PmUrlObject&) = default;
};
using PmUrl = std::variant<std::string, PmUrlObject>;

// A header, "urlencoded" or "formdata" row. "value" and "src" hold whatever
// JSON value stood there; only a null at their top is absence.
struct PmKeyValue {
    std::string key;
    std::optional<json::Value> value;
    bool disabled = false;
    std::optional<std::string> type;
    std::optional<json::Value> src;
    std::optional<PmDescription> description;
    friend bool operator==(const PmKeyValue&, const PmKeyValue&) = default;
};

struct PmRawOptions {
    std::optional<std::string> language;
    friend bool operator==(const PmRawOptions&, const PmRawOptions&) = default;
};
struct PmBodyOptions {
    std::optional<PmRawOptions> raw;
    friend bool operator==(const PmBodyOptions&, const PmBodyOptions&) = default;
};
struct PmBody {
    std::optional<std::string> mode;
    std::optional<std::string> raw;
    std::vector<PmKeyValue> urlencoded;
    std::vector<PmKeyValue> formdata;
    std::optional<PmBodyOptions> options;
    bool disabled = false;
    friend bool operator==(const PmBody&, const PmBody&) = default;
};

struct PmRequestFull {
    std::optional<std::string> method;
    std::vector<PmKeyValue> header;
    std::optional<PmUrl> url;
    std::optional<PmBody> body;
    std::optional<PmAuth> auth;
    std::optional<PmDescription> description;
    friend bool operator==(const PmRequestFull&, const PmRequestFull&) = default;
};
// A bare URL text or a whole request object, tried in this order.
using PmRequest = std::variant<std::string, PmRequestFull>;

}  // namespace quorvane::interchange::postman

namespace quorvane {

template <>
struct json::Record<interchange::postman::PmRichDescription> {
    static constexpr std::string_view expecting = "struct variant PmDescription::Rich";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::defaulted("content", &interchange::postman::PmRichDescription::content),
    };
};
template <>
struct json::Untagged<interchange::postman::PmDescription> {
    static constexpr std::string_view name = "PmDescription";
};

template <>
struct json::Record<interchange::postman::PmAuth> {
    static constexpr std::string_view expecting = "struct PmAuth";
    static constexpr auto fields = std::tuple{
        json::required("type", &interchange::postman::PmAuth::type),
    };
    static constexpr auto rest = json::rest(&interchange::postman::PmAuth::parameters);
};

template <>
struct json::Record<interchange::postman::PmQuery> {
    static constexpr std::string_view expecting = "struct PmQuery";
    static constexpr auto fields = std::tuple{
        json::defaulted("key", &interchange::postman::PmQuery::key),
        json::defaulted("disabled", &interchange::postman::PmQuery::disabled),
        json::optional("value", &interchange::postman::PmQuery::value),
    };
};
template <>
struct json::Record<interchange::postman::PmUrlObject> {
    static constexpr std::string_view expecting = "struct variant PmUrl::Object";
    static constexpr Forms forms = Forms::object_only;
    static constexpr auto fields = std::tuple{
        json::defaulted("raw", &interchange::postman::PmUrlObject::raw)
            .with<json::PresentOf<json::Codec<std::string>>>(),
        json::defaulted("query", &interchange::postman::PmUrlObject::query),
        json::optional("protocol", &interchange::postman::PmUrlObject::protocol),
        json::optional("host", &interchange::postman::PmUrlObject::host),
        json::optional("port", &interchange::postman::PmUrlObject::port),
        json::optional("path", &interchange::postman::PmUrlObject::path),
        json::optional("hash", &interchange::postman::PmUrlObject::hash),
    };
};
template <>
struct json::Untagged<interchange::postman::PmUrl> {
    static constexpr std::string_view name = "PmUrl";
};

template <>
struct json::Record<interchange::postman::PmKeyValue> {
    static constexpr std::string_view expecting = "struct PmKeyValue";
    static constexpr auto fields = std::tuple{
        json::defaulted("key", &interchange::postman::PmKeyValue::key),
        json::optional("value", &interchange::postman::PmKeyValue::value),
        json::defaulted("disabled", &interchange::postman::PmKeyValue::disabled),
        json::optional("type", &interchange::postman::PmKeyValue::type),
        json::optional("src", &interchange::postman::PmKeyValue::src),
        json::optional("description", &interchange::postman::PmKeyValue::description),
    };
};

template <>
struct json::Record<interchange::postman::PmRawOptions> {
    static constexpr std::string_view expecting = "struct PmRawOptions";
    static constexpr auto fields = std::tuple{
        json::optional("language", &interchange::postman::PmRawOptions::language),
    };
};
template <>
struct json::Record<interchange::postman::PmBodyOptions> {
    static constexpr std::string_view expecting = "struct PmBodyOptions";
    static constexpr auto fields = std::tuple{
        json::optional("raw", &interchange::postman::PmBodyOptions::raw),
    };
};
template <>
struct json::Record<interchange::postman::PmBody> {
    static constexpr std::string_view expecting = "struct PmBody";
    static constexpr auto fields = std::tuple{
        json::optional("mode", &interchange::postman::PmBody::mode),
        json::optional("raw", &interchange::postman::PmBody::raw),
        json::defaulted("urlencoded", &interchange::postman::PmBody::urlencoded),
        json::defaulted("formdata", &interchange::postman::PmBody::formdata),
        json::optional("options", &interchange::postman::PmBody::options),
        json::defaulted("disabled", &interchange::postman::PmBody::disabled),
    };
};

template <>
struct json::Record<interchange::postman::PmRequestFull> {
    static constexpr std::string_view expecting = "struct PmRequestFull";
    static constexpr auto fields = std::tuple{
        json::optional("method", &interchange::postman::PmRequestFull::method),
        json::defaulted("header", &interchange::postman::PmRequestFull::header),
        json::optional("url", &interchange::postman::PmRequestFull::url),
        json::optional("body", &interchange::postman::PmRequestFull::body),
        json::optional("auth", &interchange::postman::PmRequestFull::auth),
        json::optional("description", &interchange::postman::PmRequestFull::description),
    };
};
template <>
struct json::Untagged<interchange::postman::PmRequest> {
    static constexpr std::string_view name = "PmRequest";
};

}  // namespace quorvane
