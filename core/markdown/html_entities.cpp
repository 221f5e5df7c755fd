/*
 * Turns one whole character reference into UTF-8 text: decode_entity strips the "&" and ";", then
 * sends a body that starts with "#" through numeric_value and looks up other bodies by binary
 * search in the sorted name table.
 */
#include "core/markdown/html_entities.h"

#include <algorithm>

#include "core/text/utf8.h"

namespace quorvane::markdown {

// Sorted by name (byte order), from the generated table.
extern const NamedEntity kNamedEntities[];
extern const std::size_t kNamedEntityCount;

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// No value means the text is not a number (no digits, or a character outside the base); a number
// that names no character still gives U+FFFD.
std::optional<char32_t> numeric_value(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return std::nullopt;
        // Past the last scalar value nothing more can change the answer.
        if (value <= 0x10FFFF) value = value * static_cast<char32_t>(base) + static_cast<char32_t>(d);
    }
    // The limit in the loop also keeps the sum within 32 bits, while later characters are still
    // checked as digits. Decimal 1114112 is 0x110000, one past the last scalar value, and is
    // replaced here.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
    return value;
}

}  // namespace

std::optional<std::string> decode_entity(std::string_view reference) {
    // Three characters at least leave a body of one or more, which front() below needs; "&;" stops
    // here.
    if (reference.size() < 3 || reference.front() != '&' || reference.back() != ';') return std::nullopt;
    const std::string_view body = reference.substr(1, reference.size() - 2);
    if (body.front() == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        auto value = numeric_value(body.substr(hex ? 2 : 1), hex ? 16 : 10);
        if (!value) return std::nullopt;
        std::string out;
        text::append_utf8(out, *value);
        return out;
    }
    const NamedEntity* end = kNamedEntities + kNamedEntityCount;
    const NamedEntity* found = std::lower_bound(
        kNamedEntities, end, body, [](const NamedEntity& e, std::string_view n) { return e.name < n; });
    // The search gives the first name not less than body, which may be a different name or the end
    // of the table.
    if (found == end || found->name != body) return std::nullopt;
    return std::string(found->utf8);
}

}  // namespace quorvane::markdown
