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

// Alphabetic or Numeric in the Unicode sense (letters and digits of every
// script, also letter-like numbers such as Roman numerals).
bool is_unicode_alphanumeric(char32_t c);

}  // namespace quorvane::text
