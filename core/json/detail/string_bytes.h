#pragma once
// Eight bytes of a string's text at a time: the reader and the writer both
// pass over long stretches that hold no quote, no backslash and no control
// byte, the only bytes either of them has to look at.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvane::json::detail {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of each of the eight bytes (in memory order, lowest first)
// that may be a quote, a backslash or a control byte. Never misses one; may
// flag a byte that is none only past a byte that is one, so the lowest flag
// is exact.
inline std::uint64_t escape_flags(std::uint64_t word) {
    const std::uint64_t quote = word ^ (kEachByte * '"');
    const std::uint64_t backslash = word ^ (kEachByte * '\\');
    const std::uint64_t flags = ((quote - kEachByte) & ~quote) | ((backslash - kEachByte) & ~backslash) |
                                ((word - kEachByte * 0x20) & ~word);
    return flags & kHighBits;
}

// Whether one of the eight bytes may be a quote, a backslash or a control
// byte (see escape_flags).
inline bool may_need_escape(std::uint64_t word) {
    return escape_flags(word) != 0;
}

// How many bytes from `from` on are plain: up to the first byte to look at,
// or to the last whole word before the end (the rest is left for a byte
// loop); `seen` gathers their bits.
inline std::size_t plain_words(const unsigned char* text, std::size_t from, std::size_t size,
                               std::uint64_t& seen) {
    static_assert(std::endian::native == std::endian::little, "bytes are counted from the lowest");
    std::size_t at = from;
    while (size - at >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        if (const std::uint64_t flags = escape_flags(word)) {
            // Straight to the byte to look at; the plain bytes before it count.
            const int plain = std::countr_zero(flags) / 8;
            if (plain) seen |= word & ((std::uint64_t{1} << (8 * plain)) - 1);
            return at + static_cast<std::size_t>(plain) - from;
        }
        seen |= word;
        at += sizeof word;
    }
    return at - from;
}

}  // namespace quorvane::json::detail
