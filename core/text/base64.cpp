#include "core/text/base64.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUORVANE_BASE64_AVX2 1
#endif

namespace quorvane::text {
namespace {

constexpr char kPad = '=';

struct Alphabet {
    const char* symbols;
    std::array<std::int8_t, 256> values;  // -1 for bytes outside the alphabet
};

constexpr Alphabet make_alphabet(const char* symbols) {
    Alphabet a{symbols, {}};
    for (auto& v : a.values)
        v = -1;
    for (int i = 0; i < 64; ++i)
        a.values[static_cast<unsigned char>(symbols[i])] = static_cast<std::int8_t>(i);
    return a;
}

constexpr Alphabet kStandard =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr Alphabet kUrlSafe =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

int value_of(const Alphabet& a, char c) {
    return a.values[static_cast<unsigned char>(c)];
}
bool is_symbol(const Alphabet& a, char c) {
    return value_of(a, c) >= 0;
}

std::string invalid_symbol(char c, std::size_t offset) {
    return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
           std::to_string(offset) + ".";
}

std::string invalid_length(std::size_t n) {
    return "Invalid input length: " + std::to_string(n);
}

std::string invalid_last_symbol(char c, std::size_t offset, int value) {
    constexpr char hex[] = "0123456789abcdef";
    std::string out = "Invalid last symbol 0x";
    out.push_back(hex[static_cast<unsigned char>(c) >> 4]);
    out.push_back(hex[static_cast<unsigned char>(c) & 0x0F]);
    out += " ('";
    out.push_back(c);
    out += "') at offset " + std::to_string(offset) + ", decoded as 0b";
    for (int bit = 7; bit >= 0; --bit)
        out.push_back((value >> bit) & 1 ? '1' : '0');
    out += ".";
    return out;
}

#if QUORVANE_BASE64_AVX2

// The standard alphabet, 24 bytes at a time with AVX2: each 128-bit half
// takes 12 bytes as four groups, spreads every group over a 32-bit lane as
// [b, a, c, b], cuts out the four 6-bit values with a multiply-shift per
// 16-bit half, and turns values into symbols by adding the offset of their
// range ('A', 'a', '0', '+' or '/') from a 16-entry table.
__attribute__((target("avx2"))) inline __m256i encode_24(const char* in) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
    __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                                 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10));
    const __m256i first_third =
        _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
    const __m256i second_fourth =
        _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
    const __m256i values = _mm256_or_si256(first_third, second_fourth);
    // 0 for 0..51 ('a' range unless below 26), 1..10 digits, 11 '+', 12 '/'; 13 for 0..25.
    __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
    const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
    range = _mm256_or_si256(range, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
    const __m256i offsets = _mm256_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0,  //
                                             71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
    return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
}

// Each 24-byte step reads 28 bytes (its two halves read 16 each).
constexpr std::size_t kVectorIn = 24;
constexpr std::size_t kVectorOut = 32;
constexpr std::size_t kVectorRead = 28;

// Encodes `steps` steps of 24 bytes from `in` to `out`, front to back.
__attribute__((target("avx2"))) void encode_steps_forward(const char* in, char* out, std::size_t steps) {
    for (std::size_t k = 0; k < steps; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * kVectorOut), encode_24(in + k * kVectorIn));
}

// The same from the last step to the first; each step's input is read
// before its text is stored, for encoding within one buffer.
__attribute__((target("avx2"))) void encode_steps_backward(const char* in, char* out, std::size_t steps) {
    for (std::size_t k = steps; k-- > 0;) {
        const __m256i text = encode_24(in + k * kVectorIn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k * kVectorOut), text);
    }
}

bool has_avx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

// How many vector steps may run over `size` bytes: every read stays
// inside them.
std::size_t vector_steps(std::size_t size) {
    if (!has_avx2() || size < kVectorRead) return 0;
    return (size - kVectorRead) / kVectorIn + 1;
}

#else

constexpr std::size_t kVectorIn = 24;
constexpr std::size_t kVectorOut = 32;
std::size_t vector_steps(std::size_t) { return 0; }
void encode_steps_forward(const char*, char*, std::size_t) {}
void encode_steps_backward(const char*, char*, std::size_t) {}

#endif

// Appends the encoding to `out`, growing it once. Symbols are written
// through a small buffer rather than into a zero-filled resize, so that a
// body of a gigabyte is written once, not twice.
void encode_into(const Alphabet& a, std::string_view bytes, bool pad, std::string& out) {
    out.reserve(out.size() + (bytes.size() + 2) / 3 * 4);
    constexpr std::size_t kGroups = 4096;
    char buffer[kGroups * 4];
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    std::size_t i = 0;
    while (i + 3 <= bytes.size()) {
        std::size_t groups = std::min(kGroups, (bytes.size() - i) / 3);
        char* o = buffer;
        if (&a == &kStandard) {
            const std::size_t steps = std::min(vector_steps(bytes.size() - i), groups * 3 / kVectorIn);
            encode_steps_forward(bytes.data() + i, o, steps);
            i += steps * kVectorIn;
            o += steps * kVectorOut;
            groups -= steps * kVectorIn / 3;
        }
        for (std::size_t g = 0; g < groups; ++g, i += 3, o += 4) {
            const std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
            o[0] = a.symbols[v >> 18];
            o[1] = a.symbols[(v >> 12) & 63];
            o[2] = a.symbols[(v >> 6) & 63];
            o[3] = a.symbols[v & 63];
        }
        out.append(buffer, static_cast<std::size_t>(o - buffer));
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t v = at(i) << 16;
        out.push_back(a.symbols[v >> 18]);
        out.push_back(a.symbols[(v >> 12) & 63]);
        if (pad) out.append("==");
    } else if (rest == 2) {
        std::uint32_t v = at(i) << 16 | at(i + 1) << 8;
        out.push_back(a.symbols[v >> 18]);
        out.push_back(a.symbols[(v >> 12) & 63]);
        out.push_back(a.symbols[(v >> 6) & 63]);
        if (pad) out.push_back(kPad);
    }
}

std::string encode(const Alphabet& a, std::string_view bytes, bool pad) {
    std::string out;
    encode_into(a, bytes, pad, out);
    return out;
}

// Appends the octets of `count` symbols (2, 3 or 4) at `text[at]`, already
// checked to be symbols.
void decode_group(const Alphabet& a, std::string_view text, std::size_t at, std::size_t count,
                  std::string& out) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 6 | (k < count ? static_cast<std::uint32_t>(value_of(a, text[at + k])) : 0);
    out.push_back(static_cast<char>(v >> 16));
    if (count >= 3) out.push_back(static_cast<char>((v >> 8) & 0xFF));
    if (count == 4) out.push_back(static_cast<char>(v & 0xFF));
}

// Decodes the groups of four symbols in text[0, end) into `out`, one pass
// for bodies of megabytes. Returns the offset of the first byte that is not
// a symbol, or npos.
std::size_t decode_whole_groups(const Alphabet& a, std::string_view text, std::size_t end, std::string& out) {
    out.reserve(end / 4 * 3 + 2);
    out.resize(end / 4 * 3);
    for (std::size_t i = 0, o = 0; i < end; i += 4, o += 3) {
        const int v0 = value_of(a, text[i]);
        const int v1 = value_of(a, text[i + 1]);
        const int v2 = value_of(a, text[i + 2]);
        const int v3 = value_of(a, text[i + 3]);
        if ((v0 | v1 | v2 | v3) < 0) {
            for (std::size_t k = i;; ++k)
                if (!is_symbol(a, text[k])) return k;
        }
        const auto v = static_cast<std::uint32_t>(v0) << 18 | static_cast<std::uint32_t>(v1) << 12 |
                       static_cast<std::uint32_t>(v2) << 6 | static_cast<std::uint32_t>(v3);
        out[o] = static_cast<char>(v >> 16);
        out[o + 1] = static_cast<char>((v >> 8) & 0xFF);
        out[o + 2] = static_cast<char>(v & 0xFF);
    }
    return std::string_view::npos;
}

// The trailing-bits check of a final group of `count` symbols.
Status<std::string> check_last_symbol(const Alphabet& a, std::string_view text, std::size_t at,
                                      std::size_t count) {
    if (count == 4) return Unit{};
    std::size_t last = at + count - 1;
    int value = value_of(a, text[last]);
    int unused_mask = count == 2 ? 0x0F : 0x03;
    if (value & unused_mask) return fail(invalid_last_symbol(text[last], last, value));
    return Unit{};
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    return encode(kStandard, bytes, true);
}

std::size_t base64_encoded_size(std::size_t bytes) {
    return (bytes + 2) / 3 * 4;
}

void base64_append(std::string& out, std::string_view bytes) {
    encode_into(kStandard, bytes, true, out);
}

void base64_encode_within(char* buffer, std::size_t size, std::size_t at) {
    const char* symbols = kStandard.symbols;
    auto at_byte = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(buffer[k]));
    };
    const std::size_t groups = size / 3;
    char* out = buffer + at + groups * 4;
    // The last, partial group first: its bytes are read before anything
    // is written over them.
    if (const std::size_t rest = size - groups * 3; rest > 0) {
        std::uint32_t v = at_byte(groups * 3) << 16;
        if (rest == 2) v |= at_byte(groups * 3 + 1) << 8;
        out[0] = symbols[v >> 18];
        out[1] = symbols[(v >> 12) & 63];
        out[2] = rest == 2 ? symbols[(v >> 6) & 63] : kPad;
        out[3] = kPad;
    }
    // Each group is read before its text is written; that text starts at or
    // after the group's bytes, so it only covers bytes already read. The
    // groups the vector steps cover go last.
    const std::size_t steps = vector_steps(size);
    const std::size_t vector_groups = steps * kVectorIn / 3;
    for (std::size_t g = groups; g-- > vector_groups;) {
        const std::uint32_t v = at_byte(g * 3) << 16 | at_byte(g * 3 + 1) << 8 | at_byte(g * 3 + 2);
        out -= 4;
        out[0] = symbols[v >> 18];
        out[1] = symbols[(v >> 12) & 63];
        out[2] = symbols[(v >> 6) & 63];
        out[3] = symbols[v & 63];
    }
    encode_steps_backward(buffer, buffer + at, steps);
}

std::string base64url_encode_unpadded(std::string_view bytes) {
    return encode(kUrlSafe, bytes, false);
}

// The checks run in a fixed order because the first fault found is the one
// reported, and peers compare these messages verbatim.
Result<std::string, std::string> base64_decode(std::string_view text) {
    const Alphabet& a = kStandard;
    const std::size_t n = text.size();
    if (n == 0) return std::string();

    // A stray byte at the very end (a line feed from a text editor, typically)
    // is named before anything else.
    if (n % 4 == 1 && text[n - 1] != kPad && !is_symbol(a, text[n - 1]))
        return fail(invalid_symbol(text[n - 1], n - 1));

    const std::size_t group_size = n % 4 == 0 ? 4 : n % 4;
    const std::size_t group = n - group_size;
    std::string out;
    if (std::size_t bad = decode_whole_groups(a, text, group, out); bad != std::string_view::npos)
        return fail(invalid_symbol(text[bad], bad));

    if (!is_symbol(a, text[group])) return fail(invalid_symbol(text[group], group));
    if (group_size == 1) return fail(invalid_length(n));
    if (!is_symbol(a, text[group + 1])) return fail(invalid_symbol(text[group + 1], group + 1));

    std::size_t symbols = 2;
    std::size_t padding = 0;
    if (group_size >= 3) {
        if (text[group + 2] == kPad) {
            padding = group_size - 2;
            for (std::size_t i = group + 3; i < n; ++i)
                if (text[i] != kPad) return fail(invalid_symbol(kPad, group + 2));
        } else {
            if (!is_symbol(a, text[group + 2])) return fail(invalid_symbol(text[group + 2], group + 2));
            symbols = 3;
            if (group_size == 4) {
                if (text[group + 3] == kPad)
                    padding = 1;
                else if (is_symbol(a, text[group + 3]))
                    symbols = 4;
                else
                    return fail(invalid_symbol(text[group + 3], group + 3));
            }
        }
    }
    if (symbols + padding != 4) return fail(std::string("Invalid padding"));
    QV_TRY(check_last_symbol(a, text, group, symbols));

    decode_group(a, text, group, symbols, out);
    return out;
}

// Nonces and similar tokens that this program made itself: strict, so that
// one value has one spelling.
Result<std::string, std::string> base64url_decode_unpadded(std::string_view text) {
    const Alphabet& a = kUrlSafe;
    const std::size_t n = text.size();
    const std::size_t tail = n % 4;
    const std::size_t group = n - tail;
    std::string out;
    if (std::size_t bad = decode_whole_groups(a, text, group, out); bad != std::string_view::npos)
        return fail(invalid_symbol(text[bad], bad));
    for (std::size_t i = group; i < n; ++i)
        if (!is_symbol(a, text[i])) return fail(invalid_symbol(text[i], i));
    if (tail == 1) return fail(invalid_length(n));
    if (tail != 0) QV_TRY(check_last_symbol(a, text, group, tail));

    if (tail != 0) decode_group(a, text, group, tail, out);
    return out;
}

}  // namespace quorvane::text
