#pragma once
// The request a script hands to the core (the pre-request read-back and every
// qor.sendRequest call) as JSON text, read into plain records.
//
// A refused text reaches the user as a script error, so the reader's texts
// are fixed: "missing field `key`", "invalid type: null, expected a string",
// "unknown variant `RAW`, expected one of ...", each ending with
// " at line L column C" where reading stopped.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/json/record.h"

namespace quorvane::scripting {

// A header row, or a row of a URL-encoded body.
struct JsKeyValue {
    std::string key;
    std::string value;
    friend bool operator==(const JsKeyValue&, const JsKeyValue&) = default;
};

// A row of a form-data body; "type" exactly "file" makes it a file field.
struct JsFormField {
    std::string key;
    std::string value;
    std::optional<std::string> type;
    std::optional<std::string> src;
    friend bool operator==(const JsFormField&, const JsFormField&) = default;
};

struct JsBodyNone {
    friend bool operator==(const JsBodyNone&, const JsBodyNone&) = default;
};
struct JsBodyRaw {
    std::string raw;
    std::optional<std::string> content_type;
    friend bool operator==(const JsBodyRaw&, const JsBodyRaw&) = default;
};
struct JsBodyUrlencoded {
    std::vector<JsKeyValue> fields;
    friend bool operator==(const JsBodyUrlencoded&, const JsBodyUrlencoded&) = default;
};
struct JsBodyFormdata {
    std::vector<JsFormField> fields;
    friend bool operator==(const JsBodyFormdata&, const JsBodyFormdata&) = default;
};
// Tagged by "mode".
using JsBody = std::variant<JsBodyNone, JsBodyRaw, JsBodyUrlencoded, JsBodyFormdata>;

struct JsRequest {
    std::string method;
    std::string url;
    std::vector<JsKeyValue> headers;
    JsBody body;
    friend bool operator==(const JsRequest&, const JsRequest&) = default;
};

// Reads one complete JSON text (an object, or an array of the fields in
// order) as a JsRequest; only whitespace may follow it.
Result<JsRequest, std::string> read_js_request(std::string_view text);

}  // namespace quorvane::scripting

namespace quorvane {

template <>
struct json::Record<scripting::JsKeyValue> {
    static constexpr std::string_view expecting = "struct JsKeyValue";
    static constexpr auto fields = std::tuple{
        json::required("key", &scripting::JsKeyValue::key),
        json::required("value", &scripting::JsKeyValue::value),
    };
};

template <>
struct json::Record<scripting::JsFormField> {
    static constexpr std::string_view expecting = "struct JsFormField";
    static constexpr auto fields = std::tuple{
        json::required("key", &scripting::JsFormField::key),
        json::defaulted("value", &scripting::JsFormField::value),
        json::optional("type", &scripting::JsFormField::type),
        json::optional("src", &scripting::JsFormField::src),
    };
};

template <>
struct json::Record<scripting::JsBodyRaw> {
    static constexpr std::string_view expecting = "struct variant JsBody::Raw";
    static constexpr auto fields = std::tuple{
        json::required("raw", &scripting::JsBodyRaw::raw),
        json::optional("contentType", &scripting::JsBodyRaw::content_type),
    };
};

template <>
struct json::Record<scripting::JsBodyUrlencoded> {
    static constexpr std::string_view expecting = "struct variant JsBody::Urlencoded";
    static constexpr auto fields = std::tuple{
        json::required("fields", &scripting::JsBodyUrlencoded::fields),
    };
};

template <>
struct json::Record<scripting::JsBodyFormdata> {
    static constexpr std::string_view expecting = "struct variant JsBody::Formdata";
    static constexpr auto fields = std::tuple{
        json::required("fields", &scripting::JsBodyFormdata::fields),
    };
};

template <>
struct json::Tagged<scripting::JsBody> {
    static constexpr std::string_view tag = "mode";
    static constexpr std::string_view expecting = "internally tagged enum JsBody";
    static constexpr std::array<std::string_view, 4> names{"none", "raw", "urlencoded", "formdata"};
};

template <>
struct json::Record<scripting::JsRequest> {
    static constexpr std::string_view expecting = "struct JsRequest";
    static constexpr auto fields = std::tuple{
        json::required("method", &scripting::JsRequest::method),
        json::required("url", &scripting::JsRequest::url),
        json::defaulted("headers", &scripting::JsRequest::headers),
        json::defaulted("body", &scripting::JsRequest::body),
    };
};

}  // namespace quorvane
