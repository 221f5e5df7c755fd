/*
 * Builds model::KeyValue rows for text and file form fields, and holds the one id that the tests
 * give their request and look it up by. file_row starts from row, so a file row is enabled as
 * well.
 */
#pragma once
// Rows and ids the snippet tests build their requests from.

#include <string>
#include <utility>

#include "core/model/key_value.h"
#include "core/text/uuid.h"

namespace quorvane::snippets::testing {

inline const text::Uuid kRequest = *text::parse_uuid("0190a000-0000-7000-8000-000000000001");

inline model::KeyValue row(std::string key, std::string value, bool enabled = true) {
    model::KeyValue r;
    r.key = std::move(key);
    r.value = std::move(value);
    r.enabled = enabled;
    return r;
}

inline model::KeyValue file_row(std::string key, std::string src) {
    model::KeyValue r = row(std::move(key), "");
    r.kind = model::FormFieldKind::file;
    r.src = std::move(src);
    return r;
}

}  // namespace quorvane::snippets::testing
