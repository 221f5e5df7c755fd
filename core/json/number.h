#pragma once
// A JSON number as the readers keep it: an integer that fits 64 bits stays an
// integer (unsigned when non-negative, signed when negative), anything else is
// a double. Doubles are written in the shortest text that reads back exactly.

#include <cstdint>
#include <string>

namespace quorvane::json {

struct Number {
    enum class Kind : std::uint8_t { u64, i64, f64 };
    Kind kind = Kind::u64;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double d = 0;

    static Number from_u64(std::uint64_t v) { return {Kind::u64, v, 0, 0}; }
    static Number from_i64(std::int64_t v) { return {Kind::i64, 0, v, 0}; }
    static Number from_f64(double v) { return {Kind::f64, 0, 0, v}; }
    friend bool operator==(const Number&, const Number&) = default;
};

// "integer `{}`" or "floating point `{}`".
std::string found_number(const Number& n);

// Shortest round-trip digits laid out as 1.0, 0.001234, 1.5e300, 1e-7: plain
// decimal while the point falls within 16 digits, else scientific with a bare
// exponent; a whole value keeps ".0". Precondition: finite.
void append_double(std::string& out, double d);
std::string format_double(double d);
// The same for the found-value text of a failure, except that a whole value
// is written in plain decimal at any size: 1e20 is 100000000000000000000.0.
std::string format_found_double(double d);

}  // namespace quorvane::json
