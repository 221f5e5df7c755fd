#pragma once
// Unicode-aware helpers through ICU, and their ASCII-only counterparts for
// protocol texts (names of schemes, headers and cookie attributes, numbers).

#include <string>
#include <string_view>

namespace quorvane::text {

// Trims characters with the Unicode White_Space property from both ends.
std::string_view trim_unicode_whitespace(std::string_view utf8);
std::string_view trim_start_unicode_whitespace(std::string_view utf8);
std::string_view trim_end_unicode_whitespace(std::string_view utf8);

// Full Unicode upper and lower casing ("ß" -> "SS"), locale-independent.
std::string to_upper_unicode(std::string_view utf8);
std::string to_lower_unicode(std::string_view utf8);

// ASCII only: 0 to 9, and letters a to z and A to Z; no other byte or code
// point is a digit or a letter, and casing leaves it as it is. Inline: URL,
// header and JSON readers call these for every byte they read.
constexpr bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
constexpr bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
constexpr char to_lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char to_upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Only a to z become A to Z (and back); every other byte stays.
inline std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = to_upper_ascii(c);
    return out;
}
inline std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = to_lower_ascii(c);
    return out;
}
// Equal when A to Z are taken for a to z.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower_ascii(a[i]) != to_lower_ascii(b[i])) return false;
    return true;
}

// The Unicode White_Space property of one scalar value.
bool is_unicode_white_space(char32_t c);

// Alphabetic or Numeric in the Unicode sense (letters and digits of every
// script, also letter-like numbers such as Roman numerals).
bool is_unicode_alphanumeric(char32_t c);

}  // namespace quorvane::text
