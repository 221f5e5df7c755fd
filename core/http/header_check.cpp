/*
 * Checks header names and values byte by byte, words the errors for bad ones, and turns raw header
 * bytes into text pairs. Each function depends on its arguments alone.
 */
#include "core/http/header_check.h"

#include <algorithm>

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::http {
namespace {

bool is_tchar(unsigned char c) {
    if (text::is_ascii_letter(c) || text::is_digit(c)) return true;
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '\'':
        case '*':
        case '+':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '|':
        case '~':
            return true;
        default:
            return false;
    }
}

}  // namespace

// An empty name is refused explicitly, since all_of is true for an empty range.
bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return is_tchar(static_cast<unsigned char>(c)); });
}

// An empty value passes. CR and LF are refused, so a value cannot start another header line.
bool is_valid_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        // Where char is signed, a byte such as 0xE9 would be negative and count as below 0x20
        // without this cast.
        const auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

std::string invalid_header_name_text() {
    return "invalid HTTP header name";
}

std::string invalid_header_value_text(std::string_view name) {
    std::string text = "invalid HTTP header value for `";
    text += name;
    text += '`';
    return text;
}

bool is_content_type_name(std::string_view name) {
    return text::equals_ignoring_ascii_case(name, "content-type");
}

// The conversion is lossy, so bytes that are not UTF-8 cannot be recovered from the pair.
run::HeaderPair header_pair(std::string_view name_bytes, std::string_view value_bytes) {
    return {text::utf8_lossy(name_bytes), text::utf8_lossy(value_bytes)};
}

}  // namespace quorvane::http
