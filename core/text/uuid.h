#pragma once
// UUIDs: a 16-byte value, its text forms and version 7 generation.

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::text {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    friend auto operator<=>(const Uuid&, const Uuid&) = default;
    bool is_nil() const;
};

// Reads the 32-digit, hyphenated (36), braced (38) and "urn:uuid:" (45) forms,
// hexadecimal digits in either case. The error is the full failure text,
// "UUID parsing failed: " followed by the reason.
Result<Uuid, std::string> parse_uuid(std::string_view text);

// 36 lower-case characters with hyphens.
std::string to_string(const Uuid& id);
void append_uuid(std::string& out, const Uuid& id);

// Version 7: 48-bit Unix milliseconds, then random bits from the kernel CSPRNG.
Uuid new_uuid_v7();
Uuid new_uuid_v7_at(std::uint64_t unix_ms, const std::array<std::uint8_t, 10>& random);
// Version 4, fully random.
Uuid new_uuid_v4();

}  // namespace quorvane::text
