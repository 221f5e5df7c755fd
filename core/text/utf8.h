#pragma once
// UTF-8 validation and lossy decoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::text {

bool is_valid_utf8(std::string_view bytes);
// Offset of the first byte that does not start a valid sequence, or npos.
std::size_t first_invalid_utf8(std::string_view bytes);
// Length of the valid sequence that starts at `pos` (1 for ASCII), or 0 when
// the bytes there start none. Precondition: pos < bytes.size().
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos);

// Replaces each maximal invalid subpart with U+FFFD, as the WHATWG decoder does.
std::string utf8_lossy(std::string_view bytes);
// The same, except that a lone UTF-16 surrogate encoded like a scalar value
// (three bytes ED A0..BF 80..BF, as the JavaScript engine writes one, and
// as WTF-8 does) becomes one U+FFFD, as it is one character of the string
// it came from.
std::string utf8_lossy_wtf8(std::string_view bytes);

// Appends the UTF-8 encoding of a scalar value (no surrogates).
void append_utf8(std::string& out, char32_t c);
// The same encoding written at `out`, which has room for four bytes; its
// length.
std::size_t encode_utf8(char32_t c, char* out);

// Decodes one scalar value at `pos` of valid UTF-8 and advances `pos`.
// An invalid subpart yields U+FFFD; at or past the end, U+FFFD and no advance.
char32_t next_code_point(std::string_view valid, std::size_t& pos);

// Longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view truncate_utf8(std::string_view valid, std::size_t max_bytes);

}  // namespace quorvane::text
