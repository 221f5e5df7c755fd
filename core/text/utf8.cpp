#include "core/text/utf8.h"

#include <cstdint>
#include <cstring>

namespace quorvane::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t code_point;  // kNoScalar when the bytes form no scalar value
    std::size_t length;   // bytes consumed: the sequence, or the maximal invalid subpart
};

constexpr char32_t kNoScalar = 0xFFFFFFFF;

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Decodes the sequence at `pos` the way the WHATWG decoder does: an invalid
// sequence ends at the first byte that cannot continue it, and that byte is
// left for the next call. Browsers and the web interface count replacement
// characters this way, so texts shown on both sides agree.
Decoded decode_at(std::string_view s, std::size_t pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1};

    std::size_t needed;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    char32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) lower = 0xA0;  // overlong
        if (lead == 0xED) upper = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) lower = 0x90;  // overlong
        if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
    } else {
        return {kNoScalar, 1};
    }

    std::size_t i = pos + 1;
    for (std::size_t k = 0; k < needed; ++k, ++i) {
        if (i >= s.size()) return {kNoScalar, i - pos};
        unsigned char b = byte(i);
        if (b < lower || b > upper) return {kNoScalar, i - pos};
        lower = 0x80;
        upper = 0xBF;
        cp = cp << 6 | (b & 0x3F);
    }
    return {cp, i - pos};
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Texts are mostly ASCII: eight bytes at a time while no byte has
        // its high bit set.
        std::uint64_t word;
        while (bytes.size() - pos >= sizeof word) {
            std::memcpy(&word, bytes.data() + pos, sizeof word);
            if (word & kHighBits) break;
            pos += sizeof word;
        }
        if (pos == bytes.size()) break;
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        Decoded d = decode_at(bytes, pos);
        if (d.code_point == kNoScalar) return pos;
        pos += d.length;
    }
    return std::string_view::npos;
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) {
    Decoded d = decode_at(bytes, pos);
    return d.code_point == kNoScalar ? 0 : d.length;
}

bool is_valid_utf8(std::string_view bytes) {
    return first_invalid_utf8(bytes) == std::string_view::npos;
}

namespace {

// The three bytes a lone UTF-16 surrogate is written as when it is encoded
// like a scalar value (ED A0..BF 80..BF); 0 when there is none at `pos`.
std::size_t encoded_surrogate_at(std::string_view s, std::size_t pos) {
    if (s.size() - pos < 3 || static_cast<unsigned char>(s[pos]) != 0xED) return 0;
    const auto second = static_cast<unsigned char>(s[pos + 1]);
    const auto third = static_cast<unsigned char>(s[pos + 2]);
    return second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF ? 3 : 0;
}

std::string lossy(std::string_view bytes, bool whole_surrogates) {
    std::size_t bad = first_invalid_utf8(bytes);
    if (bad == std::string_view::npos) return std::string(bytes);

    std::string out;
    out.reserve(bytes.size() + 2);
    std::size_t run = 0;  // start of the valid bytes not yet copied
    std::size_t pos = bad;
    while (pos < bytes.size()) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        Decoded d = decode_at(bytes, pos);
        if (d.code_point == kNoScalar) {
            if (whole_surrogates) {
                if (const std::size_t surrogate = encoded_surrogate_at(bytes, pos)) d.length = surrogate;
            }
            out.append(bytes.substr(run, pos - run));
            append_utf8(out, kReplacement);
            run = pos + d.length;
        }
        pos += d.length;
    }
    out.append(bytes.substr(run));
    return out;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    return lossy(bytes, false);
}

std::string utf8_lossy_wtf8(std::string_view bytes) {
    return lossy(bytes, true);
}

std::size_t encode_utf8(char32_t c, char* out) {
    // A surrogate or an out-of-range value would make the output invalid
    // UTF-8 that later fails in the JSON writer or the web view.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, encode_utf8(c, bytes));
}

char32_t next_code_point(std::string_view valid, std::size_t& pos) {
    if (pos >= valid.size()) return kReplacement;
    // Decoding checks every byte anyway, so text that is not valid after all
    // yields U+FFFD per invalid subpart instead of reading past the end.
    Decoded d = decode_at(valid, pos);
    pos += d.length;
    return d.code_point == kNoScalar ? kReplacement : d.code_point;
}

std::string_view truncate_utf8(std::string_view valid, std::size_t max_bytes) {
    if (valid.size() <= max_bytes) return valid;
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80)
        --end;
    return valid.substr(0, end);
}

}  // namespace quorvane::text
