#pragma once
// A header or form row: key, value, enabled, description, kind and file path.

#include <string>

#include "core/json/record.h"

namespace quorvane::model {

enum class FormFieldKind { text, file };

struct KeyValue {
    std::string key;
    std::string value;
    bool enabled = true;
    std::string description;
    FormFieldKind kind = FormFieldKind::text;
    std::string src;  // the local file of a file row
    friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// Rows inside items and bodies (every kind of document), a draft's own rows,
// and the rows of an imported project.
Result<KeyValue, json::Error> deserialize_key_value_content(json::Buffered b);
Result<KeyValue, json::Error> deserialize_key_value_core(json::Buffered b);
void serialize_key_value_compact(const KeyValue& row, std::string& out);
void serialize_key_value_pretty(const KeyValue& row, json::Writer& w);

}  // namespace quorvane::model

namespace quorvane {

template <>
struct json::UnitEnum<model::FormFieldKind> {
    static constexpr std::string_view typescript_name = "FormFieldKind";
    static constexpr std::array<std::string_view, 2> names{"text", "file"};
};

template <>
struct json::Record<model::KeyValue> {
    // "type" only for file rows and "src" only when set, so header rows stay short.
    static bool is_text(const model::FormFieldKind& k) { return k == model::FormFieldKind::text; }
    static bool is_empty(const std::string& s) { return s.empty(); }
    static constexpr std::string_view expecting = "struct KeyValue";
    static constexpr auto fields = std::tuple{
        json::required("key", &model::KeyValue::key),
        json::defaulted("value", &model::KeyValue::value),
        json::defaulted("enabled", &model::KeyValue::enabled),
        json::defaulted("description", &model::KeyValue::description),
        json::defaulted("type", &model::KeyValue::kind).omit_if(is_text),
        json::defaulted("src", &model::KeyValue::src).omit_if(is_empty),
    };
};

}  // namespace quorvane
