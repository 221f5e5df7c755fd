#include "core/json/text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/base/large_buffer.h"
#include "core/json/detail/string_bytes.h"
#include "core/text/hex.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::json {

namespace {

constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControl = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursion = "recursion limit exceeded";

}  // namespace

TextReader::TextReader(std::string_view text, ReadOptions options)
    : text_(text),
      depth_(std::max(options.max_depth, 0) + 1),
      options_(options) {}

int TextReader::skip_ws() {
    const std::size_t n = text_.size();
    while (pos_ < n) {
        char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

void TextReader::position_of(std::size_t index, std::size_t& line, std::size_t& column) const {
    line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    column = index - line_start;
}

Error TextReader::peek_error(std::string_view message) const {
    Error e{std::string(message)};
    position_of(std::min(text_.size(), pos_ + 1), e.line, e.column);
    return e;
}

Error TextReader::error(std::string_view message) const {
    Error e{std::string(message)};
    position_of(pos_, e.line, e.column);
    return e;
}

Error TextReader::fix(Error e) const {
    if (!e.has_position()) position_of(pos_, e.line, e.column);
    return e;
}

Status<Error> TextReader::literal(std::string_view word) {
    ++pos_;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (pos_ >= text_.size()) return fail(error(kEofValue));
        if (text_[pos_++] != word[i]) return fail(error(kExpectedIdent));
    }
    return Unit{};
}

namespace {

// What a one-letter escape stands for (after its backslash), or 0 for
// none ("u" included).
constexpr char simple_escape(char esc) {
    switch (esc) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '/':
            return '/';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// simple_escape by the byte's value.
constexpr std::array<char, 256> kSimpleEscapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = simple_escape(static_cast<char>(c));
    return table;
}();

// How far from `from` whole blocks of 64 bytes pass as the inside of a
// string: no quote that would end it, no control byte, and only one-letter
// escapes. Returns where to go on from: the start of the first block that
// holds anything else (for the byte-exact steps to read), or the backslash
// of an escape that spans two blocks. `high` is set when a byte passed is
// not ASCII. A block's bytes are compared sixteen at a time into masks, so
// that its escapes cost a few operations each, not a byte read after a
// byte read.
std::size_t plain_blocks(const unsigned char* text, std::size_t from, std::size_t size, bool& high) {
#ifdef __SSE2__
    constexpr std::size_t kBlock = 64;
    std::size_t at = from;
    bool carried = false;  // the block's first byte is the letter of an escape begun before it
    while (size - at >= kBlock) {
        std::uint64_t quotes = 0, backslashes = 0, controls = 0, highs = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * k));
            auto mask = [k](__m128i m) {
                return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(m))) << (16 * k);
            };
            quotes |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
            backslashes |= mask(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
            controls |= mask(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F)));
            highs |= mask(v);
        }
        // Each backslash that is not itself escaped escapes the byte after
        // it; past the block's last byte, that is the next block's first.
        std::uint64_t escaped = carried ? 1 : 0;
        std::uint64_t escapers = backslashes & ~escaped;
        bool carries = false;
        while (escapers) {
            const int i = std::countr_zero(escapers);
            escaped |= std::uint64_t{2} << i;
            carries |= i == 63;
            escapers &= ~(std::uint64_t{3} << i);
        }
        if ((quotes & ~escaped) | controls) break;
        bool simple = true;
        for (std::uint64_t e = escaped; e; e &= e - 1)
            simple &= kSimpleEscapes[text[at + static_cast<std::size_t>(std::countr_zero(e))]] != 0;
        if (!simple) break;
        if (highs) high = true;
        at += kBlock;
        carried = carries;
    }
    return carried ? at - 1 : at;
#else
    (void)text;
    (void)size;
    (void)high;
    return from;
#endif
}

// The four hex digits at `at`, checked already.
std::uint32_t checked_hex4(const char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v * 16 + static_cast<std::uint32_t>(text::hex_value(at[i]));
    return v;
}

// Unescapes the string text [from, to) of `text`, already checked by the
// scan, to the text's front; its length. The output never overtakes the
// input: an escape is never shorter than what it stands for, and the front
// starts before `from`. A word of plain bytes is stored whole only where
// it lands wholly on bytes already read.
std::size_t unescape_to_front(char* text, std::size_t from, std::size_t to) {
    std::size_t at = from;
    std::size_t out = 0;
    while (at < to) {
        if (text[at] != '\\') {
            if (to - at >= sizeof(std::uint64_t) && at - out >= sizeof(std::uint64_t)) {
                std::uint64_t word;
                std::memcpy(&word, text + at, sizeof word);
                std::memcpy(text + out, &word, sizeof word);
                const std::uint64_t flags = detail::escape_flags(word);
                const std::size_t plain =
                    flags ? static_cast<std::size_t>(std::countr_zero(flags) / 8) : sizeof word;
                at += plain;
                out += plain;
            } else {
                text[out++] = text[at++];
            }
            continue;
        }
        const char esc = text[at + 1];
        if (esc != 'u') {
            text[out++] = simple_escape(esc);
            at += 2;
            continue;
        }
        std::uint32_t cp = checked_hex4(text + at + 2);
        at += 6;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const std::uint32_t lo = checked_hex4(text + at + 2);
            at += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        out += text::encode_utf8(static_cast<char32_t>(cp), text + out);
    }
    return out;
}

// The end of the string whose text starts at `from` (its opening quote
// eaten): the index of its closing quote, or npos when it has none. Knows
// nothing of what else may be wrong with it.
std::size_t closing_quote(std::string_view text, std::size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::uint64_t seen = 0;
    std::size_t blocks_from = from;
    for (std::size_t at = from; at < text.size();) {
        if (at >= blocks_from) {
            bool high = false;
            at = plain_blocks(p, at, text.size(), high);
            blocks_from = at + 64;
        }
        at += detail::plain_words(p, at, text.size(), seen);
        if (at == text.size()) break;
        if (p[at] == '"') return at;
        // A backslash takes the byte after it along: an escaped quote is
        // passed over.
        at += p[at] == '\\' ? 2 : 1;
    }
    return std::string_view::npos;
}

}  // namespace

Result<std::string_view, Error> TextReader::string() {
    return scan_string<true>();
}

Status<Error> TextReader::skip_string() {
    QV_TRY(scan_string<false>());
    return Unit{};
}

Result<std::string, Error> TextReader::owned_string() {
    const std::string_view text = QV_TRY(string());
    // An unescaped text is already a string of its own: take it whole.
    if (!scratch_.empty() && text.data() == scratch_.data()) return std::exchange(scratch_, std::string());
    return std::string(text);
}

// One scan for reading and for skipping, so that both fail alike at the
// same position; only a kept string is unescaped (into scratch_ from its
// first escape on). Unkept, the view is empty.
//
// Once unescaping, the text is gathered a few kilobytes at a time in a
// buffer on the stack and appended to scratch_ from there: an escape then
// costs the bytes it writes, not two calls that grow the string. Each word
// of plain bytes is stored whole and counted up to the first byte to look
// at, which the next step overwrites.
template <bool Keep>
Result<std::string_view, Error> TextReader::scan_string() {
    if constexpr (Keep) scratch_.clear();
    bool copied = false;
    // Over the room of a long unescaped text: its pages are faulted in on
    // threads of their own a little ahead of the unescaping. Held by pointer:
    // every string passes here, and only a long one needs it.
    std::unique_ptr<Prefault> prefault;
    // The gathered text: a word may be stored past kGather, and then the
    // few bytes before the next check (the tail of the text, an escape).
    constexpr std::size_t kGather = 4096;
    char gather[Keep ? kGather + 32 : 1];
    std::size_t gathered = 0;
    // The unescaped text is never longer than the escaped one. Once it is
    // long it is reserved whole, from where the closing quote stands, instead
    // of grown step by step; a short one (most) is never looked ahead of.
    bool reserved = false;
    auto reserve_rest = [&](std::size_t at) {
        reserved = true;
        const std::size_t end = closing_quote(text_, at);
        if (end == std::string_view::npos) return;
        const std::size_t total = scratch_.size() + gathered + (end - at);
        reserve_large(scratch_, total);
        if (total >= kLargeBufferBytes) {
            prefault = std::make_unique<Prefault>(scratch_.data(), total, 2 * Prefault::kStep);
            prefault->filled(scratch_.size());
        }
    };
    constexpr std::size_t kLong = std::size_t{64} << 10;
    // `at`: where the scan stands.
    auto flush = [&](std::size_t at) {
        if constexpr (Keep) {
            if (!reserved && scratch_.size() + gathered >= kLong) reserve_rest(at);
            scratch_.append(gather, gathered);
            gathered = 0;
            if (prefault) prefault->filled(scratch_.size());
        }
    };
    // Where whole blocks are tried again after one that did not pass.
    std::size_t blocks_from = 0;
    auto keep_copying = [&] {
        if constexpr (Keep)
            return copied;
        else
            return false;
    };
    unsigned char high = 0;  // the bits of every byte met: 0x80 set once one is not ASCII
    const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
    const std::size_t n = text_.size();
    const std::size_t first = pos_;
    std::size_t start = pos_;
    for (;;) {
        std::uint64_t words = 0;
        // Words of plain bytes, and the one-letter escapes between them,
        // passed in one loop; anything else is left for the steps below.
        // Before the first escape of a kept string nothing is gathered yet,
        // and that escape is left for them too.
        if (keep_copying()) {
            std::size_t at = pos_;
            std::size_t g = gathered;
            while (n - at >= sizeof(std::uint64_t)) {
                std::uint64_t word;
                std::memcpy(&word, p + at, sizeof word);
                if (g > kGather) {
                    gathered = g;
                    flush(at);
                    g = 0;
                }
                std::memcpy(gather + g, &word, sizeof word);
                const std::uint64_t flags = detail::escape_flags(word);
                if (!flags) {
                    words |= word;
                    at += sizeof word;
                    g += sizeof word;
                    continue;
                }
                const auto plain = static_cast<std::size_t>(std::countr_zero(flags) / 8);
                if (plain) words |= word & ((std::uint64_t{1} << (8 * plain)) - 1);
                at += plain;
                g += plain;
                if (p[at] == '\\' && at + 1 < n) {
                    if (const char unescaped = kSimpleEscapes[p[at + 1]]) {
                        gather[g++] = unescaped;
                        at += 2;
                        continue;
                    }
                }
                break;
            }
            pos_ = at;
            gathered = g;
        } else if (!Keep) {
            std::size_t at = pos_;
            if (at >= blocks_from) {
                bool passed_high = false;
                at = plain_blocks(p, at, n, passed_high);
                if (passed_high) high |= 0x80;
                blocks_from = at + 64;
            }
            while (n - at >= sizeof(std::uint64_t)) {
                std::uint64_t word;
                std::memcpy(&word, p + at, sizeof word);
                const std::uint64_t flags = detail::escape_flags(word);
                if (!flags) {
                    words |= word;
                    at += sizeof word;
                    continue;
                }
                const auto plain = static_cast<std::size_t>(std::countr_zero(flags) / 8);
                if (plain) words |= word & ((std::uint64_t{1} << (8 * plain)) - 1);
                at += plain;
                if (p[at] == '\\' && at + 1 < n && kSimpleEscapes[p[at + 1]]) {
                    at += 2;
                    continue;
                }
                break;
            }
            pos_ = at;
        } else {
            pos_ += detail::plain_words(p, pos_, n, words);
        }
        if (words & detail::kHighBits) high |= 0x80;
        while (pos_ < n) {
            unsigned char c = p[pos_];
            if (c == '"' || c == '\\' || c < 0x20) break;
            high |= c;
            if (keep_copying()) gather[gathered++] = static_cast<char>(c);
            ++pos_;
        }
        if (pos_ >= n) return fail(error(kEofString));
        unsigned char c = p[pos_];
        if (c == '"') {
            std::string_view out;
            if constexpr (Keep) {
                if (copied) {
                    flush(pos_);
                    out = scratch_;
                } else {
                    out = text_.substr(start, pos_ - start);
                }
            }
            ++pos_;
            // Stored text is UTF-8; a string that is not reads as no text at
            // all. Escapes are ASCII and what they stand for is valid, so the
            // raw bytes between the quotes decide.
            if ((high & 0x80) && !options_.accept_invalid_utf8 &&
                !text::is_valid_utf8(text_.substr(first, pos_ - 1 - first)))
                return fail(error(kInvalidCodePoint));
            return out;
        }
        if (c != '\\') {
            ++pos_;
            return fail(error(kControl));
        }
        if constexpr (Keep) {
            if (!copied) {
                scratch_.append(text_.data() + start, pos_ - start);
                if (scratch_.size() >= kLong) reserve_rest(pos_);
            } else if (gathered > kGather) {
                flush(pos_);
            }
        }
        copied = true;
        ++pos_;
        if (pos_ >= n) return fail(error(kEofString));
        char esc = text_[pos_++];
        const char plain = simple_escape(esc);
        switch (esc) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                auto hex4 = [&]() -> Result<std::uint32_t, Error> {
                    if (n - pos_ < 4) {
                        pos_ = n;
                        return fail(error(kEofString));
                    }
                    std::uint32_t v = 0;
                    for (std::size_t i = 0; i < 4; ++i) {
                        int h = text::hex_value(text_[pos_ + i]);
                        if (h < 0) {
                            pos_ += options_.hex_fault_at_digit ? i + 1 : 4;
                            return fail(error(kInvalidEscape));
                        }
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    pos_ += 4;
                    return v;
                };
                // A \u escape of a low surrogate at pos_.
                auto low_surrogate_follows = [&] {
                    if (n - pos_ < 6 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') return false;
                    std::uint32_t v = 0;
                    for (std::size_t i = 2; i < 6; ++i) {
                        const int h = text::hex_value(text_[pos_ + i]);
                        if (h < 0) return false;
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    return v >= 0xDC00 && v <= 0xDFFF;
                };
                std::uint32_t cp = QV_TRY(hex4());
                const bool lone = options_.accept_lone_surrogates &&
                                  ((cp >= 0xDC00 && cp <= 0xDFFF) ||
                                   (cp >= 0xD800 && cp <= 0xDBFF && !low_surrogate_follows()));
                if (lone) {
                    // Written as U+FFFD (encode_utf8); what follows is read on its own.
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return fail(error(kLoneSurrogate));
                } else if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (pos_ >= n) return fail(error(kEofString));
                    if (text_[pos_] != '\\') {
                        ++pos_;
                        return fail(error(kEndOfHexEscape));
                    }
                    ++pos_;
                    if (pos_ >= n) return fail(error(kEofString));
                    if (text_[pos_] != 'u') {
                        ++pos_;
                        return fail(error(kEndOfHexEscape));
                    }
                    ++pos_;
                    std::uint32_t lo = QV_TRY(hex4());
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail(error(kLoneSurrogate));
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                if constexpr (Keep) gathered += text::encode_utf8(static_cast<char32_t>(cp), gather + gathered);
                break;
            }
            default:
                return fail(error(kInvalidEscape));
        }
        if constexpr (Keep) {
            if (plain) gather[gathered++] = plain;
        }
        start = pos_;
    }
}

Result<Number, Error> TextReader::number() {
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    bool negative = false;
    if (text_[pos_] == '-') {
        negative = true;
        ++pos_;
    }
    if (pos_ >= n) return fail(error(kEofValue));
    char first = text_[pos_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (first == '0') {
        if (pos_ < n && text::is_digit(text_[pos_])) return fail(peek_error(kInvalidNumber));
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (pos_ < n && text::is_digit(text_[pos_])) {
            auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) is_float = true;
            significand = significand * 10 + digit;
            ++pos_;
        }
    } else {
        return fail(error(kInvalidNumber));
    }
    if (pos_ < n && text_[pos_] == '.') {
        ++pos_;
        if (pos_ >= n) return fail(peek_error(kEofValue));
        if (!text::is_digit(text_[pos_])) return fail(peek_error(kInvalidNumber));
        while (pos_ < n && text::is_digit(text_[pos_]))
            ++pos_;
        is_float = true;
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= n) return fail(error(kEofValue));
        if (!text::is_digit(text_[pos_++])) return fail(error(kInvalidNumber));
        while (pos_ < n && text::is_digit(text_[pos_]))
            ++pos_;
        is_float = true;
    }
    if (!is_float) {
        if (!negative) return Number::from_u64(significand);
        // "-0" and integers below the i64 range are doubles, as in the readers
        // of the server and the interface that share these texts.
        if (significand != 0 && significand <= (std::uint64_t{1} << 63))
            return Number::from_i64(static_cast<std::int64_t>(0 - significand));
    }
    std::string_view lexeme = text_.substr(start, pos_ - start);
    double value = 0;
    auto res = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // g++ 12 reports underflow as out of range too: tell the two apart by
        // where the first significant digit stands.
        std::size_t i = negative ? 1 : 0;
        long long magnitude = 0;  // decimal places before (or, negative, after) the point
        bool seen_point = false, seen_digit = false;
        for (; i < lexeme.size() && lexeme[i] != 'e' && lexeme[i] != 'E'; ++i) {
            char c = lexeme[i];
            if (c == '.') {
                seen_point = true;
                continue;
            }
            if (!seen_digit) {
                if (c == '0') {
                    if (seen_point) --magnitude;
                    continue;
                }
                seen_digit = true;
            }
            if (!seen_point) ++magnitude;
        }
        long long exponent = 0;
        if (i < lexeme.size()) {
            std::string_view e = lexeme.substr(i + 1);
            bool eneg = !e.empty() && e[0] == '-';
            if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
            for (char c : e)
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1000000);
            if (eneg) exponent = -exponent;
        }
        if (seen_digit && magnitude + exponent > 0) return fail(error(kOutOfRange));
        value = negative ? -0.0 : 0.0;
    }
    return Number::from_f64(value);
}

Status<Error> TextReader::enter() {
    if (--depth_ == 0) return fail(peek_error(kRecursion));
    ++pos_;
    return Unit{};
}

Result<bool, Error> TextReader::array_next(bool& first) {
    int c = skip_ws();
    if (c < 0) return fail(peek_error(kEofList));
    if (c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return fail(peek_error(kExpectedListEnd));
    ++pos_;
    c = skip_ws();
    if (c == ']') return fail(peek_error(kTrailingComma));
    if (c < 0) return fail(peek_error(kEofValue));
    return true;
}

Result<std::optional<std::string_view>, Error> TextReader::object_next_key(bool& first) {
    int c = skip_ws();
    if (c < 0) return fail(peek_error(kEofObject));
    if (c == '}') return std::optional<std::string_view>{};
    if (first) {
        first = false;
    } else {
        if (c != ',') return fail(peek_error(kExpectedObjectEnd));
        ++pos_;
        c = skip_ws();
    }
    if (c == '"') {
        ++pos_;
        return std::optional<std::string_view>(QV_TRY(string()));
    }
    if (c == '}') return fail(peek_error(kTrailingComma));
    if (c < 0) return fail(peek_error(kEofValue));
    return fail(peek_error(kKeyString));
}

Status<Error> TextReader::colon() {
    int c = skip_ws();
    if (c == ':') {
        ++pos_;
        return Unit{};
    }
    return fail(peek_error(c < 0 ? kEofObject : kExpectedColon));
}

Status<Error> TextReader::end_array() {
    int c = skip_ws();
    if (c == ']') {
        ++pos_;
        return Unit{};
    }
    if (c == ',') {
        ++pos_;
        c = skip_ws();
        return fail(peek_error(c == ']' ? kTrailingComma : kTrailingCharacters));
    }
    return fail(peek_error(c < 0 ? kEofList : kTrailingCharacters));
}

Status<Error> TextReader::end_object() {
    int c = skip_ws();
    if (c == '}') {
        ++pos_;
        return Unit{};
    }
    if (c == ',') return fail(peek_error(kTrailingComma));
    return fail(peek_error(c < 0 ? kEofObject : kTrailingCharacters));
}

void TextReader::abort_array() {
    int c = skip_ws();
    if (c == ']') {
        ++pos_;
    } else if (c == ',') {
        ++pos_;
        skip_ws();
    }
}

void TextReader::abort_object() {
    if (skip_ws() == '}') ++pos_;
}

Error TextReader::invalid_type(std::string_view expecting) {
    int c = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0;
    Error e;
    switch (c) {
        case 'n':
            if (auto st = literal("null"); !st) return std::move(st).error();
            e = json::invalid_type(found_null, expecting);
            break;
        case 't':
            if (auto st = literal("true"); !st) return std::move(st).error();
            e = json::invalid_type(found_bool(true), expecting);
            break;
        case 'f':
            if (auto st = literal("false"); !st) return std::move(st).error();
            e = json::invalid_type(found_bool(false), expecting);
            break;
        case '"': {
            ++pos_;
            auto s = string();
            if (!s) return std::move(s).error();
            e = json::invalid_type(found_string(*s), expecting);
            break;
        }
        case '[':
            e = json::invalid_type(found_sequence, expecting);
            break;
        case '{':
            e = json::invalid_type(found_map, expecting);
            break;
        default:
            if (c == '-' || text::is_digit(c)) {
                auto num = number();
                if (!num) return std::move(num).error();
                e = json::invalid_type(found_number(*num), expecting);
                break;
            }
            return peek_error(kExpectedValue);
    }
    return fix(std::move(e));
}

Result<std::size_t, Error> TextReader::unit_enum(std::span<const std::string_view> names) {
    auto match = [&](std::string_view name) -> Result<std::size_t, Error> {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i;
        return fail(fix(unknown_variant(name, names)));
    };
    int c = skip_ws();
    if (c < 0) return fail(peek_error(kEofValue));
    if (c == '"') {
        ++pos_;
        std::string_view name = QV_TRY(string());
        return match(name);
    }
    if (c != '{') return fail(peek_error(kExpectedValue));
    QV_TRY(enter());
    c = skip_ws();
    if (c == '}') return fail(peek_error(kExpectedValue));
    if (c < 0) return fail(peek_error(kEofValue));
    if (c != '"') return fail(peek_error(kKeyString));
    ++pos_;
    std::string_view name = QV_TRY(string());
    std::size_t index = QV_TRY(match(name));
    QV_TRY(colon());
    c = skip_ws();
    if (c < 0) return fail(peek_error(kEofValue));
    if (c != 'n') return fail(invalid_type("unit"));
    QV_TRY(literal("null"));
    leave();
    c = skip_ws();
    if (c == '}') {
        ++pos_;
        return index;
    }
    return fail(error(c < 0 ? kEofObject : kExpectedValue));
}

Status<Error> TextReader::skip_number() {
    auto num = number();
    // A skipped number is checked for its form only, not its range.
    if (!num && num.error().message != kOutOfRange) return fail(std::move(num).error());
    return Unit{};
}

Status<Error> TextReader::skip_value() {
    // Iterative, so that a hostile depth cannot exhaust the stack: the stack
    // here is one byte per open container.
    std::string open;
    const bool count = options_.limit_skipped_depth;
    const bool like_values = options_.skip_like_values;
    for (;;) {
        // A value is expected here.
        int c = skip_ws();
        if (c < 0) return fail(peek_error(kEofValue));
        bool opened = false;
        switch (c) {
            case 'n':
                QV_TRY(literal("null"));
                break;
            case 't':
                QV_TRY(literal("true"));
                break;
            case 'f':
                QV_TRY(literal("false"));
                break;
            case '"':
                ++pos_;
                QV_TRY(skip_string());
                break;
            case '[':
            case '{': {
                if (count) {
                    QV_TRY(enter());
                } else {
                    ++pos_;
                }
                bool first = true;
                bool more;
                if (c == '[')
                    more = like_values ? skip_ws() != ']' : QV_TRY(array_next(first));
                else
                    more = QV_TRY(object_next_key(first)).has_value();
                if (more) {
                    if (c == '{') QV_TRY(colon());
                    open.push_back(static_cast<char>(c));
                    opened = true;
                } else {
                    ++pos_;
                    if (count) leave();
                }
                break;
            }
            default:
                if (c == '-' || text::is_digit(c)) {
                    if (like_values)
                        QV_TRY(number());
                    else
                        QV_TRY(skip_number());
                    break;
                }
                return fail(peek_error(kExpectedValue));
        }
        if (opened) continue;
        // After a value: close finished containers until one wants another value.
        for (;;) {
            if (open.empty()) return Unit{};
            bool first = false;
            bool more;
            if (like_values)
                more = QV_TRY(skipped_next(open.back()));
            else if (open.back() == '[')
                more = QV_TRY(array_next(first));
            else
                more = QV_TRY(object_next_key(first)).has_value();
            if (more) {
                if (open.back() == '{') QV_TRY(colon());
                break;
            }
            ++pos_;
            open.pop_back();
            if (count) leave();
        }
    }
}

Result<bool, Error> TextReader::skipped_next(char container) {
    const bool array = container == '[';
    int c = skip_ws();
    if (c == (array ? ']' : '}')) return false;
    if (c != ',')
        return fail(peek_error(c < 0 ? (array ? kEofList : kEofObject)
                                     : (array ? kExpectedListEnd : kExpectedObjectEnd)));
    ++pos_;
    if (array) return true;  // the value's own reading says what is wrong with it
    c = skip_ws();
    if (c != '"') return fail(peek_error(c < 0 ? kEofObject : kKeyString));
    ++pos_;
    QV_TRY(skip_string());
    return true;
}

Result<Buffered, Error> TextReader::buffer_value() {
    int c = skip_ws();
    if (c < 0) return fail(peek_error(kEofValue));
    switch (c) {
        case 'n':
            QV_TRY(literal("null"));
            return Buffered();
        case 't':
            QV_TRY(literal("true"));
            return Buffered::boolean(true);
        case 'f':
            QV_TRY(literal("false"));
            return Buffered::boolean(false);
        case '"':
            ++pos_;
            return Buffered::string(QV_TRY(owned_string()));
        case '[': {
            QV_TRY(enter());
            Buffered::Array items;
            bool first = true;
            while (QV_TRY(array_next(first)))
                items.push_back(QV_TRY(buffer_value()));
            leave();
            QV_TRY(end_array());
            return Buffered::array(std::move(items));
        }
        case '{': {
            QV_TRY(enter());
            Buffered::Map members;
            bool first = true;
            while (auto key = QV_TRY(object_next_key(first))) {
                std::string k(*key);
                QV_TRY(colon());
                members.emplace_back(std::move(k), QV_TRY(buffer_value()));
            }
            leave();
            QV_TRY(end_object());
            return Buffered::map(std::move(members));
        }
        default:
            if (c == '-' || text::is_digit(c)) return Buffered::number(QV_TRY(number()));
            return fail(peek_error(kExpectedValue));
    }
}

Result<Value, Error> TextReader::parse_value() {
    int c = skip_ws();
    if (c < 0) return fail(peek_error(kEofValue));
    switch (c) {
        case 'n':
            QV_TRY(literal("null"));
            return Value();
        case 't':
            QV_TRY(literal("true"));
            return Value(true);
        case 'f':
            QV_TRY(literal("false"));
            return Value(false);
        case '"':
            ++pos_;
            return Value(QV_TRY(owned_string()));
        case '[': {
            QV_TRY(enter());
            Value items = Value::array();
            bool first = true;
            while (QV_TRY(array_next(first)))
                items.push_back(QV_TRY(parse_value()));
            leave();
            QV_TRY(end_array());
            return items;
        }
        case '{': {
            QV_TRY(enter());
            Value members = Value::object();
            bool first = true;
            while (auto key = QV_TRY(object_next_key(first))) {
                std::string k(*key);
                QV_TRY(colon());
                members[std::move(k)] = QV_TRY(parse_value());  // the later of two repeated keys wins
            }
            leave();
            QV_TRY(end_object());
            return members;
        }
        default:
            if (c == '-' || text::is_digit(c)) {
                Number num = QV_TRY(number());
                switch (num.kind) {
                    case Number::Kind::u64:
                        return Value(num.u);
                    case Number::Kind::i64:
                        return Value(num.i);
                    case Number::Kind::f64:
                        break;
                }
                return Value(num.d);
            }
            return fail(peek_error(kExpectedValue));
    }
}

Status<Error> TextReader::end() {
    if (skip_ws() >= 0) return fail(peek_error(kTrailingCharacters));
    return Unit{};
}

std::optional<std::string> take_lone_string_member(std::string& text, std::string_view key) {
    TextReader reader(text);
    if (reader.skip_ws() != '{') return std::nullopt;
    reader.eat();
    bool first = true;
    auto name = reader.object_next_key(first);
    if (!name.ok() || !*name || **name != key) return std::nullopt;
    if (!reader.colon().ok() || reader.skip_ws() != '"') return std::nullopt;
    reader.eat();
    const std::size_t from = reader.offset();
    if (!reader.skip_string().ok()) return std::nullopt;
    const std::size_t to = reader.offset() - 1;
    auto next = reader.object_next_key(first);
    if (!next.ok() || *next || !reader.end_object().ok() || !reader.end().ok()) return std::nullopt;
    text.resize(unescape_to_front(text.data(), from, to));
    std::optional<std::string> taken(std::move(text));
    text.clear();
    return taken;
}

Result<Value, Error> parse_value(std::string_view text, ReadOptions options) {
    TextReader reader(text, options);
    Value v = QV_TRY(reader.parse_value());
    QV_TRY(reader.end());
    return v;
}

}  // namespace quorvane::json
