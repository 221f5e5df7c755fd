/*
 * Words the failures of the JSON readers. The builders join fixed phrases with a description of
 * what was found and what was expected, and return an Error without a position. The found_
 * functions supply the first description; with_elements, elements_in_sequence and variant_list
 * help with the second.
 */
#include "core/json/error.h"

#include "core/json/number.h"
#include "core/text/debug_quote.h"
#include "core/text/utf8.h"

namespace quorvane::json {

std::string Error::text() const {
    if (!has_position()) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {
// Reserves the full length first, so the appends need no further growth. Builders with fewer
// pieces pass an empty one.
Error make(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    std::string m;
    m.reserve(a.size() + b.size() + c.size() + d.size());
    m.append(a).append(b).append(c).append(d);
    return Error{std::move(m)};
}
}  // namespace

Error invalid_type(std::string_view found, std::string_view expecting) {
    return make("invalid type: ", found, ", expected ", expecting);
}
Error invalid_value(std::string_view found, std::string_view expecting) {
    return make("invalid value: ", found, ", expected ", expecting);
}
Error invalid_length(std::size_t n, std::string_view expecting) {
    // The temporary string lives until make returns, and make copies it, so the view does not
    // dangle.
    return make("invalid length ", std::to_string(n), ", expected ", expecting);
}
Error unknown_variant(std::string_view name, std::span<const std::string_view> names) {
    // For the name x and the choices a and b: unknown variant `x`, expected `a` or `b`.
    return make("unknown variant `", name, "`, expected ", variant_list(names));
}
Error missing_field(std::string_view key) {
    return make("missing field `", key, "`", "");
}
Error duplicate_field(std::string_view key) {
    return make("duplicate field `", key, "`", "");
}
Error custom(std::string message) {
    return Error{std::move(message)};
}

std::string found_bool(bool b) {
    return b ? "boolean `true`" : "boolean `false`";
}
std::string found_unsigned(std::uint64_t n) {
    return "integer `" + std::to_string(n) + "`";
}
std::string found_signed(std::int64_t n) {
    return "integer `" + std::to_string(n) + "`";
}
std::string found_float(double d) {
    // Uses the plain layout for large whole values, so 1e20 is shown with its zeros rather than an
    // exponent.
    return "floating point `" + format_found_double(d) + "`";
}

std::string found_string(std::string_view s) {
    // Only the script bridge's texts let strings through that are not UTF-8.
    if (!text::is_valid_utf8(s)) return "string " + text::debug_quoted(text::utf8_lossy(s));
    // Valid text is quoted directly, without the replacement step above.
    return "string " + text::debug_quoted(s);
}

std::string with_elements(std::string_view expecting, std::size_t n) {
    std::string out(expecting);
    out += " with ";
    out += std::to_string(n);
    // Zero takes the plural: "0 elements".
    out += n == 1 ? " element" : " elements";
    return out;
}

std::string elements_in_sequence(std::size_t n) {
    return n == 1 ? std::string("1 element in sequence") : std::to_string(n) + " elements in sequence";
}

// Two names are joined with "or"; "one of" starts at three. An empty list gets its own wording, so
// the message still reads as a sentence.
std::string variant_list(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() == 2) {
        out.append("`").append(names[0]).append("` or `").append(names[1]).append("`");
    } else if (names.size() == 1) {
        out.append("`").append(names[0]).append("`");
    } else if (names.empty()) {
        out = "there are no variants";
    } else {
        out = "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i) out += ", ";
            out.append("`").append(names[i]).append("`");
        }
    }
    return out;
}

}  // namespace quorvane::json
