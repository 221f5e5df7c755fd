/*
 * Holds a request body as one variant and describes its JSON form. The tag "mode" selects the
 * alternative, whose Record then names the remaining keys. Form rows are KeyValue objects, so
 * their own keys are settled in key_value.h. RequestItem and ExampleRequest both embed this type.
 */
#pragma once
// A request body as the user edits it: none, raw text in a language, or form
// rows sent URL-encoded or as multipart form data.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/record.h"
#include "core/model/key_value.h"

namespace quorvane::model {

// Kept in step with the names in the UnitEnum below, which pair with the enumerators by position.
// This order is not the one in which body_language_from_name runs its tests.
enum class BodyLanguage { json, text, xml, html, javascript };

struct Body {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct Raw {
        std::string content;
        // Also the language of a raw body whose JSON leaves "language" out, so another initializer
        // would change how such documents read.
        BodyLanguage language = BodyLanguage::json;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    // Has the same shape as FormData but is a type of its own: the alternative held is what
    // records how the rows are sent, and equal rows in the two forms do not compare equal.
    struct UrlEncoded {
        std::vector<KeyValue> fields;
        friend bool operator==(const UrlEncoded&, const UrlEncoded&) = default;
    };
    struct FormData {
        std::vector<KeyValue> fields;
        friend bool operator==(const FormData&, const FormData&) = default;
    };
    // None is first, so a default-constructed Body is none, and so is the body of a request whose
    // JSON has no "body".
    std::variant<None, Raw, UrlEncoded, FormData> variant;
    friend bool operator==(const Body&, const Body&) = default;
};

// The language a content type or language name stands for: "json", then
// "xml", "html", "javascript" are looked for in the ASCII-lower-cased text;
// anything else is text.
BodyLanguage body_language_from_name(std::optional<std::string_view> name);

Result<Body, json::Error> deserialize_body_content(json::Buffered b);
Result<Body, json::Error> deserialize_body_arg(const json::Value& v);
Result<Body, json::Error> deserialize_body_core(json::Buffered b);
void serialize_body_compact(const Body& body, std::string& out);
void serialize_body_pretty(const Body& body, json::Writer& w);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::UnitEnum<model::BodyLanguage> {
    static constexpr std::string_view typescript_name = "BodyLanguage";
    static constexpr std::array<std::string_view, 5> names{"json", "text", "xml", "html", "javascript"};
};
template <>
struct json::Record<model::Body::Raw> {
    static constexpr std::string_view expecting = "struct variant Body::Raw";
    // A raw body without "content" is refused, while one without "language" is read as json.
    static constexpr auto fields = std::tuple{
        json::required("content", &model::Body::Raw::content),
        json::defaulted("language", &model::Body::Raw::language),
    };
};
template <>
struct json::Record<model::Body::UrlEncoded> {
    static constexpr std::string_view expecting = "struct variant Body::UrlEncoded";
    // A missing "fields" reads as a form with no rows, not as an error.
    static constexpr auto fields = std::tuple{json::defaulted("fields", &model::Body::UrlEncoded::fields)};
};
template <>
struct json::Record<model::Body::FormData> {
    static constexpr std::string_view expecting = "struct variant Body::FormData";
    static constexpr auto fields = std::tuple{json::defaulted("fields", &model::Body::FormData::fields)};
};
template <>
struct json::Tagged<model::Body> {
    static constexpr std::string_view tag = "mode";
    static constexpr std::string_view expecting = "internally tagged enum Body";
    // Names pair with the variant by position: 0 is None, 1 Raw, 2 UrlEncoded and 3 FormData. A
    // new alternative needs its name at the same place.
    static constexpr std::array<std::string_view, 4> names{"none", "raw", "urlEncoded", "formData"};
};

}  // namespace quorvane
