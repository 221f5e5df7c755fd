#pragma once
// Eight bytes of a string's text at a time: the reader and the writer both
// pass over long stretches that hold no quote, no backslash and no control
// byte, the only bytes either of them has to look at.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvane::json::detail {

inline constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether one of the eight bytes may be a quote, a backslash or a control
// byte. Never misses one; may flag a word without one only past a byte
// that is one, so a flagged word is looked at byte by byte.
inline bool may_need_escape(std::uint64_t word) {
    const std::uint64_t quote = word ^ (kEachByte * '"');
    const std::uint64_t backslash = word ^ (kEachByte * '\\');
    const std::uint64_t flags = ((quote - kEachByte) & ~quote) | ((backslash - kEachByte) & ~backslash) |
                                ((word - kEachByte * 0x20) & ~word);
    return (flags & kHighBits) != 0;
}

// How many bytes from `from` on are plain, in whole words (the rest is
// left for a byte loop); `seen` gathers their bits.
inline std::size_t plain_words(const unsigned char* text, std::size_t from, std::size_t size,
                               std::uint64_t& seen) {
    std::size_t at = from;
    while (size - at >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        if (may_need_escape(word)) break;
        seen |= word;
        at += sizeof word;
    }
    return at - from;
}

}  // namespace quorvane::json::detail
