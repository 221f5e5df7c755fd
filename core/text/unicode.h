#pragma once
// Unicode-aware helpers through ICU.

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
// Only a to z become A to Z (and back); every other byte stays.
std::string to_upper_ascii(std::string_view text);
std::string to_lower_ascii(std::string_view text);

// The Unicode White_Space property of one scalar value.
bool is_unicode_white_space(char32_t c);

// Alphabetic or Numeric in the Unicode sense (letters and digits of every
// script, also letter-like numbers such as Roman numerals).
bool is_unicode_alphanumeric(char32_t c);

}  // namespace quorvane::text
