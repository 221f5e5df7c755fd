#pragma once
// Hexadecimal digits as every reader of escapes, percent-encoding, UUIDs and
// addresses takes them.

namespace quorvane::text {

// 0 to 15 for 0-9, a-f and A-F; -1 for any other byte.
constexpr int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace quorvane::text
