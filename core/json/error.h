#pragma once
// The one failure type of every JSON reader: a message text in the reader's
// fixed wording and, for stored text, the line and column it was found at.
// The builders below produce the recurring texts so that every record, in
// every subsystem, words its failures the same way.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::json {

struct Error {
    std::string message;
    std::size_t line = 0;  // 0: no position (the value was not read from text)
    std::size_t column = 0;

    bool has_position() const { return line != 0; }
    // The message, followed by " at line {} column {}" when positioned.
    std::string text() const;
    friend bool operator==(const Error&, const Error&) = default;
};

// "invalid type: {found}, expected {expecting}"
Error invalid_type(std::string_view found, std::string_view expecting);
// "invalid value: {found}, expected {expecting}"
Error invalid_value(std::string_view found, std::string_view expecting);
// "invalid length {n}, expected {expecting}"
Error invalid_length(std::size_t n, std::string_view expecting);
// "unknown variant `{name}`, expected {list of names}"
Error unknown_variant(std::string_view name, std::span<const std::string_view> names);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error custom(std::string message);

// Descriptions of a value found where another was expected.
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";
std::string found_bool(bool b);
std::string found_unsigned(std::uint64_t n);
std::string found_signed(std::int64_t n);
std::string found_float(double d);
// Quoted as text::debug_quoted shows it; bytes that are not UTF-8 as U+FFFD.
std::string found_string(std::string_view s);

// "{expecting} with 1 element" / "{expecting} with {n} elements": the text of
// an array form that ended before a required field.
std::string with_elements(std::string_view expecting, std::size_t n);
// "1 element in sequence" / "{n} elements in sequence".
std::string elements_in_sequence(std::size_t n);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string variant_list(std::span<const std::string_view> names);

}  // namespace quorvane::json
