#include "core/text/uuid.h"

#include <chrono>

#include "core/text/hex.h"
#include "core/text/random.h"
#include "core/text/utf8.h"

namespace quorvane::text {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::string_view kFailurePrefix = "UUID parsing failed: ";
constexpr char kHexDigits[] = "0123456789abcdef";
// Offsets of the five groups inside the 36-character form.
constexpr std::size_t kGroupStart[5] = {0, 9, 14, 19, 24};
constexpr std::size_t kGroupLength[5] = {8, 4, 4, 4, 12};

bool is_hex(char c) {
    return hex_value(c) >= 0;
}

// Reads 32 hexadecimal digits; `digits` must hold only the digits.
bool read_digits(std::string_view digits, Uuid& out) {
    for (std::size_t i = 0; i < 16; ++i) {
        int hi = hex_value(digits[2 * i]);
        int lo = hex_value(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool read_hyphenated(std::string_view text, Uuid& out) {
    if (text.size() != 36) return false;
    char digits[32];
    std::size_t n = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place) {
            if (text[i] != '-') return false;
        } else {
            digits[n++] = text[i];
        }
    }
    return read_digits(std::string_view(digits, 32), out);
}

// Length of the UTF-8 sequence that starts with `lead`, or 1 for a stray byte.
std::size_t sequence_length(unsigned char lead, std::size_t remaining) {
    std::size_t len = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return len <= remaining ? len : 1;
}

// Explains why `text` is none of the four forms. Only reached after the
// fast paths failed, so it can afford a second walk over the text.
std::string diagnose(std::string_view text) {
    std::string_view body = text;
    std::size_t offset = 0;
    bool wrapped = false;
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        body = text.substr(1, text.size() - 2);
        offset = 1;
        wrapped = true;
    } else if (text.starts_with(kUrnPrefix)) {
        body = text.substr(kUrnPrefix.size());
        offset = kUrnPrefix.size();
        wrapped = true;
    }

    std::size_t hyphens = 0;
    std::size_t hyphen_at[4] = {};
    for (std::size_t i = 0; i < body.size();) {
        char c = body[i];
        if (c == '-') {
            if (hyphens < 4) hyphen_at[hyphens] = i;
            ++hyphens;
        } else if (!is_hex(c)) {
            // Positions are counted from 1 so that they read naturally in a
            // message shown to a user; a multi-byte character is quoted whole.
            // The message ends up in JSON, so a stray byte is shown as U+FFFD.
            std::size_t len = sequence_length(static_cast<unsigned char>(c), body.size() - i);
            std::string_view found = body.substr(i, len);
            return "invalid character: found `" +
                   (is_valid_utf8(found) ? std::string(found) : "\xEF\xBF\xBD") + "` at " +
                   std::to_string(offset + i + 1);
        }
        ++i;
    }

    if (hyphens == 0 && !wrapped) return "invalid length: found " + std::to_string(text.size());
    if (hyphens != 4) return "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
    for (std::size_t g = 0; g < 4; ++g) {
        if (hyphen_at[g] + 1 != kGroupStart[g + 1]) {
            std::size_t begin = g == 0 ? 0 : hyphen_at[g - 1] + 1;
            return "invalid group length in group " + std::to_string(g) + ": expected " +
                   std::to_string(kGroupLength[g]) + ", found " + std::to_string(hyphen_at[g] - begin);
        }
    }
    if (body.size() != 36) {
        return "invalid group length in group 4: expected 12, found " +
               std::to_string(body.size() - kGroupStart[4]);
    }
    return "failed to parse a UUID";
}

}  // namespace

bool Uuid::is_nil() const {
    for (std::uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

Result<Uuid, std::string> parse_uuid(std::string_view text) {
    Uuid id;
    bool ok = false;
    switch (text.size()) {
        case 32:
            ok = read_digits(text, id);
            break;
        case 36:
            ok = read_hyphenated(text, id);
            break;
        case 38:
            ok = text.front() == '{' && text.back() == '}' && read_hyphenated(text.substr(1, 36), id);
            break;
        case 45:
            ok = text.starts_with(kUrnPrefix) && read_hyphenated(text.substr(kUrnPrefix.size()), id);
            break;
        default:
            break;
    }
    if (ok) return id;
    return fail(std::string(kFailurePrefix) + diagnose(text));
}

void append_uuid(std::string& out, const Uuid& id) {
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHexDigits[id.bytes[i] >> 4]);
        out.push_back(kHexDigits[id.bytes[i] & 0x0F]);
    }
}

std::string to_string(const Uuid& id) {
    std::string out;
    out.reserve(36);
    append_uuid(out, id);
    return out;
}

Uuid new_uuid_v7_at(std::uint64_t unix_ms, const std::array<std::uint8_t, 10>& random) {
    Uuid id;
    for (std::size_t i = 0; i < 6; ++i)
        id.bytes[i] = static_cast<std::uint8_t>(unix_ms >> (8 * (5 - i)));
    for (std::size_t i = 0; i < 10; ++i)
        id.bytes[6 + i] = random[i];
    id.bytes[6] = static_cast<std::uint8_t>(0x70 | (id.bytes[6] & 0x0F));
    id.bytes[8] = static_cast<std::uint8_t>(0x80 | (id.bytes[8] & 0x3F));
    return id;
}

Uuid new_uuid_v7() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    std::array<std::uint8_t, 10> random;
    fill_random(random.data(), random.size());
    // A clock set before 1970 would wrap to a far-future prefix; clamp so
    // that ids still sort before any made with a sane clock.
    return new_uuid_v7_at(ms < 0 ? 0 : static_cast<std::uint64_t>(ms), random);
}

Uuid new_uuid_v4() {
    Uuid id;
    fill_random(id.bytes.data(), id.bytes.size());
    id.bytes[6] = static_cast<std::uint8_t>(0x40 | (id.bytes[6] & 0x0F));
    id.bytes[8] = static_cast<std::uint8_t>(0x80 | (id.bytes[8] & 0x3F));
    return id;
}

}  // namespace quorvane::text
