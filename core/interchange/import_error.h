#pragma once
// Why a file could not be imported, native export document or Postman
// collection alike. The texts are the user's only account of what was wrong
// with the file, so they keep the reader's own words and position.

#include <optional>
#include <string>

#include "core/json/error.h"

namespace quorvane::interchange {

struct ImportError {
    enum class Kind { InvalidJson, UnsupportedSchema, NotNativeExport };
    Kind kind = Kind::InvalidJson;
    // InvalidJson: the reader's message, with " at line L column C" when it
    // was read from text. UnsupportedSchema: the schema text, or none when
    // the collection has no info at all. NotNativeExport: the format value,
    // or "missing".
    std::optional<std::string> detail;

    static ImportError unsupported_schema(std::string schema) {
        return {Kind::UnsupportedSchema, std::move(schema)};
    }
    static ImportError missing_info() { return {Kind::UnsupportedSchema, std::nullopt}; }
    static ImportError not_native_export(std::string format) {
        return {Kind::NotNativeExport, std::move(format)};
    }

    // "the file is not valid JSON: {}", "unsupported Postman schema `{}`
    // (only v2.1 is supported)", "missing `info.schema` (not a Postman v2.1
    // collection)" or "not a Quorvane project export (format `{}`)".
    std::string message() const;
    friend bool operator==(const ImportError&, const ImportError&) = default;
};

// InvalidJson with the reader's message and position.
ImportError json_error_text(const json::Error& error);

}  // namespace quorvane::interchange
