#pragma once
// The request a script hands to the core (the pre-request read-back and every
// qor.sendRequest call) as JSON text, read into plain records.
//
// A refused text reaches the user as a script error, so the reader's texts
// are fixed: "missing field `key`", "invalid type: null, expected a string",
// "unknown variant `RAW`, expected one of ...", each ending with
// " at line L column C" where reading stopped.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace quorvane::scripting {

// A header row, or a row of a URL-encoded body.
//   key    "key"    string  required
//   value  "value"  string  required
struct JsKeyValue {
    std::string key;
    std::string value;
    friend bool operator==(const JsKeyValue&, const JsKeyValue&) = default;
};

// A row of a form-data body; "type" exactly "file" makes it a file field.
//   key   "key"    string          required
//   value "value"  string          default ""
//   type  "type"   string or null  default absent
//   src   "src"    string or null  default absent
struct JsFormField {
    std::string key;
    std::string value;
    std::optional<std::string> type;
    std::optional<std::string> src;
    friend bool operator==(const JsFormField&, const JsFormField&) = default;
};

// Body variants, tagged by "mode": "none", "raw", "urlencoded", "formdata".
struct JsBodyNone {
    friend bool operator==(const JsBodyNone&, const JsBodyNone&) = default;
};
//   raw          "raw"          string          required
//   content_type "contentType"  string or null  default absent
struct JsBodyRaw {
    std::string raw;
    std::optional<std::string> content_type;
    friend bool operator==(const JsBodyRaw&, const JsBodyRaw&) = default;
};
//   fields "fields" array of JsKeyValue required
struct JsBodyUrlencoded {
    std::vector<JsKeyValue> fields;
    friend bool operator==(const JsBodyUrlencoded&, const JsBodyUrlencoded&) = default;
};
//   fields "fields" array of JsFormField required
struct JsBodyFormdata {
    std::vector<JsFormField> fields;
    friend bool operator==(const JsBodyFormdata&, const JsBodyFormdata&) = default;
};
using JsBody = std::variant<JsBodyNone, JsBodyRaw, JsBodyUrlencoded, JsBodyFormdata>;

//   method  "method"   string              required
//   url     "url"      string              required
//   headers "headers"  array of JsKeyValue default empty
//   body    "body"     JsBody              default none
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
