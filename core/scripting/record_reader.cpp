/*
 * Reads JSON text straight into a caller's fields and refuses bad input with a message that can
 * name line and column. JsonSource walks the text with one reading position, and its sequence and
 * record hand values to callbacks that must read them from that same source. Where a tag decides
 * how a value is read, tagged buffers the rest as a Content tree, which a ContentSource can read
 * through matching string, sequence and record calls. Helper functions make errors without a
 * position, and JsonSource::place adds one on the way out. Open containers are counted through
 * enter and leave, which must stay paired on failing paths too. Nothing checks what follows the
 * outermost value until end is called.
 */
#include "core/scripting/record_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/text/debug_quote.h"
#include "core/text/utf8.h"

namespace quorvane::scripting::reader {
namespace {

// Nesting beyond this many arrays and objects is refused, so that a script
// cannot make the reader (or the buffered body) recurse without bound.
constexpr int kMaxDepth = 128;

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

ReadError unplaced(std::string message) {
    return ReadError{std::move(message), 0, 0};
}

// Shortest text that reads back as the same double, laid out with a
// decimal point or an exponent the way refusals have always shown floats.
std::string float_text(double value) {
    // Zero compares equal to -0.0, so only the sign bit tells the two apart.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[40];
    int precision = 1;
    // Tries 1, 2, 3... significant digits and stops at the first text that reads back equal; 17
    // digits are enough for every double. "%e" counts the digits after the point, hence precision
    // - 1. For 0.1 the first try, "1e-01", already matches.
    for (; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string scientific = buffer;
    std::string out;
    std::size_t start = 0;
    if (scientific[0] == '-') {
        out.push_back('-');
        start = 1;
    }
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = start; i < e; ++i) {
        if (scientific[i] != '.') digits.push_back(scientific[i]);
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // For 1234.5 the scientific text is "1.2345e+03", so digits is "12345", length 5 and exponent
    // 3. That gives k = -1 and kk = 4: the point belongs after the fourth digit.
    const long exponent = std::strtol(scientific.c_str() + e + 1, nullptr, 10);
    const long length = static_cast<long>(digits.size());
    const long k = exponent - (length - 1);  // value = digits x 10^k
    const long kk = length + k;              // position of the decimal point
    // Whole numbers are padded with zeros up to 16 digits: 1e15 has k = 15 and kk = 16 and becomes
    // "1000000000000000.0", while 1e16 has kk = 17 and falls through to the exponent form "1e16".
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Here the point stands before the first digit, with -kk zeros between them. 0.00001 has
        // kk = -4 and gives "0.00001"; one decimal place smaller, kk is -5 and the result is
        // "1e-6".
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else if (length == 1) {
        out += digits;
        out += 'e';
        out += std::to_string(kk - 1);
    } else {
        // With several digits the point goes after the first one, so the exponent is kk - 1: for
        // 1.5e300 the digits are "15", k is 299 and kk is 301, which gives "1.5e300".
        out += digits[0];
        out += '.';
        out += digits.substr(1);
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

// A string as it is quoted in refusals (text::debug_quoted), invalid
// UTF-8 shown with replacement characters.
std::string quoted(std::string_view s) {
    // parse_string_body copies bytes from 0x20 up without checking their encoding, so a string
    // that arrives here may hold invalid UTF-8.
    if (text::is_valid_utf8(s)) return text::debug_quoted(s);
    return text::debug_quoted(text::utf8_lossy(s));
}

// Scalars are shown with their value, arrays and objects by kind alone. JsonSource::invalid_type
// relies on that, as it sets only the kind of a container and does not read its contents.
std::string unexpected(const Content& c) {
    switch (c.kind) {
        case Content::Kind::Null:
            return "null";
        case Content::Kind::Bool:
            return c.boolean ? "boolean `true`" : "boolean `false`";
        case Content::Kind::Unsigned:
            return "integer `" + std::to_string(c.unsigned_value) + "`";
        case Content::Kind::Signed:
            return "integer `" + std::to_string(c.signed_value) + "`";
        case Content::Kind::Float:
            return "floating point `" + float_text(c.float_value) + "`";
        case Content::Kind::String:
            return "string " + quoted(c.string);
        case Content::Kind::Seq:
            return "sequence";
        case Content::Kind::Map:
            return "map";
    }
    return "null";
}

// Left without a position so that both sources can use it: ContentSource has no text to point
// into, and JsonSource places the error itself.
ReadError invalid_type_error(const std::string& found, std::string_view expecting) {
    return unplaced("invalid type: " + found + ", expected " + std::string(expecting));
}

ReadError invalid_length(std::size_t length, std::string_view expecting) {
    return unplaced("invalid length " + std::to_string(length) + ", expected " + std::string(expecting));
}

// length is the number of elements the array holds and read the number that were wanted. For 3 and
// 2 the text is "invalid length 3, expected 2 elements in sequence"; only a read of 1 takes the
// singular.
ReadError in_sequence_length(std::size_t length, std::size_t read) {
    return invalid_length(length, read == 1 ? std::string("1 element in sequence")
                                            : std::to_string(read) + " elements in sequence");
}

ReadError missing_field(std::string_view key) {
    return unplaced("missing field `" + std::string(key) + "`");
}
ReadError duplicate_field(std::string_view key) {
    return unplaced("duplicate field `" + std::string(key) + "`");
}

// Returns names.size() when the name is absent; callers must test for that value before they use
// the result as an index. The comparison is exact, so case matters.
std::size_t index_of(std::initializer_list<std::string_view> names, std::string_view name) {
    std::size_t i = 0;
    for (std::string_view candidate : names) {
        if (candidate == name) return i;
        ++i;
    }
    return names.size();
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ReadError::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// ---- JsonSource: positions and small tokens ----

ReadError JsonSource::place(ReadError err) const {
    // An error that already has a position keeps it, so the innermost place survives while the
    // error passes out through the enclosing containers. An unplaced one gets the current reading
    // position, which makes the moment of the call matter.
    if (err.line != 0) return err;
    return error(std::move(err.message));
}

ReadError JsonSource::error(std::string message) const {
    // Line and column of the last byte read: the column counts the bytes
    // of the line before the reading position.
    const std::string_view before = text_.substr(0, pos_);
    const std::size_t newline = before.rfind('\n');
    const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
    const std::size_t line =
        1 + static_cast<std::size_t>(
                std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
    return ReadError{std::move(message), line, pos_ - line_start};
}

// Points at the next byte as if it had been read, for errors about a byte that was only peeked at.
// It moves a copy, so the real reading position stays, and at the end of the text the position is
// held at the last byte.
ReadError JsonSource::peek_error(std::string message) const {
    JsonSource at(*this);
    at.pos_ = std::min(text_.size(), pos_ + 1);
    return at.error(std::move(message));
}

// The cast to unsigned char keeps bytes from 0x80 up positive. Without it, where char is signed,
// byte 0xFF would come out as -1 and look like the end of the text.
int JsonSource::peek() const {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// Returns the first byte that is not whitespace, or -1 at the end, and leaves it unread for the
// caller to judge.
int JsonSource::parse_whitespace() {
    for (;;) {
        const int c = peek();
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            eat();
        } else {
            return c;
        }
    }
}

// Refuses a container when 128 are already open. On failure depth_ is unchanged, so the caller
// must not call leave; after success it must do so on each path, or later siblings would count as
// nested deeper.
ReadStatus JsonSource::enter() {
    if (depth_ + 1 > kMaxDepth) return fail(peek_error(std::string(kRecursionLimit)));
    ++depth_;
    return Unit{};
}

// The caller has eaten the first letter and passes the rest, such as "ull". A wrong byte is eaten
// before the error is made, so the column includes it: "nulx" is refused at column 4. What follows
// the word is left to the next token check.
ReadStatus JsonSource::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        const int c = peek();
        if (c < 0) return fail(error(std::string(kEofValue)));
        eat();
        if (c != static_cast<unsigned char>(expected)) return fail(error(std::string(kExpectedIdent)));
    }
    return Unit{};
}

// ---- strings ----

ReadResult<std::uint32_t> JsonSource::hex_escape() {
    // Needs pos_ to be no greater than the text size, or the unsigned subtraction would wrap. With
    // fewer than four bytes left the position moves to the end, so the error stands there and not
    // at the escape.
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return fail(error(std::string(kEofString)));
    }
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) {
        const int v = hex_value(text_[pos_]);
        eat();
        if (v < 0) return fail(error(std::string(kInvalidEscape)));
        n = n * 16 + static_cast<std::uint32_t>(v);
    }
    return n;
}

// Called with the backslash already eaten; appends the decoded character to out as UTF-8. An
// unknown letter is eaten first, so the error's column covers it.
ReadStatus JsonSource::parse_escape(std::string& out) {
    const int c = peek();
    if (c < 0) return fail(error(std::string(kEofString)));
    eat();
    switch (c) {
        case '"':
            out += '"';
            return Unit{};
        case '\\':
            out += '\\';
            return Unit{};
        case '/':
            out += '/';
            return Unit{};
        case 'b':
            out += '\b';
            return Unit{};
        case 'f':
            out += '\f';
            return Unit{};
        case 'n':
            out += '\n';
            return Unit{};
        case 'r':
            out += '\r';
            return Unit{};
        case 't':
            out += '\t';
            return Unit{};
        case 'u':
            break;
        default:
            return fail(error(std::string(kInvalidEscape)));
    }
    std::uint32_t n = QV_TRY(hex_escape());
    // A trailing surrogate that comes first has no partner and stands for no character, so it is
    // refused before it could be encoded.
    if (n >= 0xDC00 && n <= 0xDFFF) return fail(error(std::string(kLoneSurrogate)));
    if (n >= 0xD800 && n <= 0xDBFF) {
        // A leading surrogate must be followed by the escape of a trailing one.
        for (char expected : {'\\', 'u'}) {
            const int next = peek();
            if (next < 0) return fail(error(std::string(kEofString)));
            eat();
            if (next != expected) return fail(error(std::string(kUnexpectedEndOfHexEscape)));
        }
        const std::uint32_t low = QV_TRY(hex_escape());
        if (low < 0xDC00 || low > 0xDFFF) return fail(error(std::string(kLoneSurrogate)));
        n = 0x10000 + ((n - 0xD800) << 10) + (low - 0xDC00);
    }
    text::append_utf8(out, static_cast<char32_t>(n));
    return Unit{};
}

// Called with the opening quote eaten, and returns with the closing quote eaten as well. The
// result is the decoded text; running out of input before the closing quote is an error, never a
// shortened string.
ReadResult<std::string> JsonSource::parse_string_body() {
    std::string out;
    for (;;) {
        if (pos_ >= text_.size()) return fail(error(std::string(kEofString)));
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            eat();
            return out;
        }
        if (c == '\\') {
            eat();
            QV_TRY(parse_escape(out));
        } else if (c < 0x20) {
            eat();
            return fail(error(std::string(kControlCharacter)));
        } else {
            out.push_back(static_cast<char>(c));
            eat();
        }
    }
}

// ---- numbers ----

ReadResult<Content> JsonSource::parse_float(std::size_t start) {
    // The integer part has been read; a fraction and an exponent may follow.
    if (peek() == '.') {
        // At least one digit must follow the point, so "1." and "1.e5" are refused.
        eat();
        if (!(peek() >= '0' && peek() <= '9')) {
            return fail(peek_error(std::string(peek() < 0 ? kEofValue : kInvalidNumber)));
        }
        while (peek() >= '0' && peek() <= '9')
            eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-') eat();
        const int c = peek();
        // An exponent needs a digit after its optional sign; "1e" and "1e+" at the end of the text
        // are refused as ended too early, "1ex" as an invalid number.
        if (c < 0) return fail(error(std::string(kEofValue)));
        eat();
        if (!(c >= '0' && c <= '9')) return fail(error(std::string(kInvalidNumber)));
        while (peek() >= '0' && peek() <= '9')
            eat();
    }
    // strtod needs a terminated string and text_ goes on after the number, so the lexeme is copied
    // out. It runs from start, which takes in the minus sign and the integer digits read earlier.
    const std::string lexeme(text_.substr(start, pos_ - start));
    Content number;
    number.kind = Content::Kind::Float;
    number.float_value = std::strtod(lexeme.c_str(), nullptr);
    // A value too large for a double, such as 1e400, comes back infinite and is refused. One too
    // small for a double is not caught here and passes as zero or nearly zero.
    if (std::isinf(number.float_value)) return fail(error(std::string(kNumberOutOfRange)));
    return number;
}

// The kind depends on the text: plain non-negative integers are Unsigned, negative ones Signed,
// and numbers with a fraction, an exponent or too many digits are Float. With positive true, the
// first digit must still be unread.
ReadResult<Content> JsonSource::parse_number(bool positive) {
    // The sign, if any, has been eaten; start points at the sign for strtod.
    const std::size_t start = positive ? pos_ : pos_ - 1;
    const int first = peek();
    if (first < 0) return fail(error(std::string(kEofValue)));
    eat();
    std::uint64_t significand = 0;
    if (first == '0') {
        // A leading zero must stand alone before the point or exponent: "0", "0.5" and "0e1" go
        // on, "01" is refused.
        if (peek() >= '0' && peek() <= '9') return fail(peek_error(std::string(kInvalidNumber)));
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (peek() >= '0' && peek() <= '9') {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Tests for overflow before multiplying. With significand 1844674407370955161, digit 5
            // gives a limit of exactly that number and fits as the largest 64-bit value; digit 6
            // lowers the limit by one and the number is read as a float.
            if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                // Too long for an integer: read on as a float.
                while (peek() >= '0' && peek() <= '9')
                    eat();
                return parse_float(start);
            }
            significand = significand * 10 + digit;
            eat();
        }
    } else {
        return fail(error(std::string(kInvalidNumber)));
    }
    if (peek() == '.' || peek() == 'e' || peek() == 'E') return parse_float(start);
    Content number;
    if (positive) {
        number.kind = Content::Kind::Unsigned;
        number.unsigned_value = significand;
    } else if (significand == 0 || significand > std::uint64_t{1} << 63) {
        // -0 and integers below the signed range are floats.
        number.kind = Content::Kind::Float;
        // The conversion comes before the negation, because an integer zero has no sign; negating
        // 0.0 yields -0.0 and keeps the minus that was written.
        number.float_value = -static_cast<double>(significand);
    } else {
        number.kind = Content::Kind::Signed;
        // The magnitude 2^63 has no positive counterpart in int64_t, so negating it after the cast
        // would overflow; the minimum is given directly instead.
        number.signed_value = significand == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                                                    : -static_cast<std::int64_t>(significand);
    }
    return number;
}

// ---- values ----

ReadError JsonSource::invalid_type(std::string_view expecting) {
    // Reads the offending scalar so that the error stands after it.
    Content found;
    // Expects whitespace to be skipped already. A scalar that is itself malformed returns its own
    // syntax error in place of the type error. Arrays and objects stay unread, so their error
    // stands just before the bracket.
    switch (peek()) {
        case 'n': {
            eat();
            auto ident = parse_ident("ull");
            if (!ident.ok()) return ident.error();
            found.kind = Content::Kind::Null;
            break;
        }
        case 't':
        case 'f': {
            const bool value = peek() == 't';
            eat();
            auto ident = parse_ident(value ? "rue" : "alse");
            if (!ident.ok()) return ident.error();
            found.kind = Content::Kind::Bool;
            found.boolean = value;
            break;
        }
        case '-': {
            eat();
            auto number = parse_number(false);
            if (!number.ok()) return number.error();
            found = std::move(*number);
            break;
        }
        case '"': {
            eat();
            auto s = parse_string_body();
            if (!s.ok()) return s.error();
            found.kind = Content::Kind::String;
            found.string = std::move(*s);
            break;
        }
        case '[':
            found.kind = Content::Kind::Seq;
            break;
        case '{':
            found.kind = Content::Kind::Map;
            break;
        default: {
            if (peek() >= '0' && peek() <= '9') {
                auto number = parse_number(true);
                if (!number.ok()) return number.error();
                found = std::move(*number);
                break;
            }
            return peek_error(std::string(kExpectedValue));
        }
    }
    return place(invalid_type_error(unexpected(found), expecting));
}

ReadResult<std::string> JsonSource::string() {
    const int c = parse_whitespace();
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    if (c != '"') return fail(invalid_type("a string"));
    eat();
    auto s = parse_string_body();
    if (!s.ok()) return fail(place(std::move(s).error()));
    return s;
}

ReadResult<std::optional<std::string>> JsonSource::optional_string() {
    // No other JSON value begins with 'n', so one byte decides; a word such as "nil" is then
    // refused by parse_ident. Any other input goes to string, which also reports a wrong type.
    if (parse_whitespace() == 'n') {
        eat();
        QV_TRY(parse_ident("ull"));
        return std::optional<std::string>{};
    }
    return std::optional<std::string>{QV_TRY(string())};
}

// Returns an empty optional at '}' and leaves that byte for end_map. The caller keeps first across
// the calls on one object: it lets the first key come without a comma and makes every later one
// need it. The colon is not read here.
ReadResult<std::optional<std::string>> JsonSource::next_key(bool& first) {
    int c = parse_whitespace();
    if (c == '}') return std::optional<std::string>{};
    if (c == ',' && !first) {
        eat();
        c = parse_whitespace();
    } else if (c >= 0) {
        if (!first) return fail(peek_error(std::string(kExpectedObjectCommaOrEnd)));
        first = false;
    } else {
        return fail(peek_error(std::string(kEofObject)));
    }
    if (c == '"') {
        eat();
        return std::optional<std::string>{QV_TRY(parse_string_body())};
    }
    // A '}' at this point can only follow a comma, as the one directly after the last member
    // returned earlier: {"a":1,} is refused here.
    if (c == '}') return fail(peek_error(std::string(kTrailingComma)));
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    return fail(peek_error(std::string(kKeyMustBeString)));
}

// The array counterpart of next_key: it eats the comma but not the element or the closing bracket.
// True means that the caller must now read exactly one value; false leaves ']' for end_seq.
ReadResult<bool> JsonSource::next_element(bool& first) {
    int c = parse_whitespace();
    if (c == ']') return false;
    if (c == ',' && !first) {
        eat();
        c = parse_whitespace();
    } else if (c >= 0) {
        if (!first) return fail(peek_error(std::string(kExpectedListCommaOrEnd)));
        first = false;
    } else {
        return fail(peek_error(std::string(kEofList)));
    }
    if (c == ']') return fail(peek_error(std::string(kTrailingComma)));
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    return true;
}

ReadStatus JsonSource::object_colon() {
    const int c = parse_whitespace();
    if (c == ':') {
        eat();
        return Unit{};
    }
    return fail(peek_error(std::string(c < 0 ? kEofObject : kExpectedColon)));
}

// Eats the '}' that next_key stopped at. After a loop that failed early some other byte may stand
// here; callers then prefer the error of the loop to this one.
ReadStatus JsonSource::end_map() {
    const int c = parse_whitespace();
    if (c == '}') {
        eat();
        return Unit{};
    }
    if (c == ',') return fail(peek_error(std::string(kTrailingComma)));
    return fail(peek_error(std::string(c < 0 ? kEofObject : kTrailingCharacters)));
}

// Besides eating the bracket that next_element left, this catches arrays longer than a record has
// keys. With two keys, ["a","b","c"] is refused for trailing characters and ["a","b",] for a
// trailing comma.
ReadStatus JsonSource::end_seq() {
    const int c = parse_whitespace();
    if (c == ']') {
        eat();
        return Unit{};
    }
    if (c == ',') {
        eat();
        const int next = parse_whitespace();
        return fail(peek_error(std::string(next == ']' ? kTrailingComma : kTrailingCharacters)));
    }
    return fail(peek_error(std::string(c < 0 ? kEofList : kTrailingCharacters)));
}

// Skips whitespace and refuses any byte after it, so a text such as "{} x" does not pass as one
// complete value.
ReadStatus JsonSource::end() {
    if (parse_whitespace() >= 0) return fail(peek_error(std::string(kTrailingCharacters)));
    return Unit{};
}

// Builds the whole value as a Content tree and calls itself for nested ones; enter bounds that
// recursion.
ReadResult<Content> JsonSource::any() {
    const int c = parse_whitespace();
    Content value;
    switch (c) {
        case -1:
            return fail(peek_error(std::string(kEofValue)));
        case 'n':
            eat();
            QV_TRY(parse_ident("ull"));
            // Returned as constructed, so this relies on a fresh Content being of kind Null.
            return value;
        case 't':
        case 'f':
            eat();
            QV_TRY(parse_ident(c == 't' ? "rue" : "alse"));
            value.kind = Content::Kind::Bool;
            value.boolean = c == 't';
            return value;
        case '-':
            eat();
            return parse_number(false);
        case '"':
            eat();
            value.kind = Content::Kind::String;
            value.string = QV_TRY(parse_string_body());
            return value;
        case '[': {
            QV_TRY(enter());
            eat();
            value.kind = Content::Kind::Seq;
            bool first = true;
            ReadStatus elements = Unit{};
            for (;;) {
                // Failures leave the loop by break and not by return, so that leave runs and
                // depth_ is restored before the error is passed on.
                auto more = next_element(first);
                if (!more.ok()) {
                    elements = fail(std::move(more).error());
                    break;
                }
                if (!*more) break;
                auto element = any();
                if (!element.ok()) {
                    elements = fail(std::move(element).error());
                    break;
                }
                value.seq.push_back(std::move(*element));
            }
            leave();
            if (!elements.ok()) return fail(place(std::move(elements).error()));
            QV_TRY(end_seq());
            return value;
        }
        case '{': {
            QV_TRY(enter());
            eat();
            value.kind = Content::Kind::Map;
            bool first = true;
            ReadStatus entries = Unit{};
            for (;;) {
                auto key = next_key(first);
                if (!key.ok()) {
                    entries = fail(std::move(key).error());
                    break;
                }
                if (!*key) break;
                auto colon = object_colon();
                if (!colon.ok()) {
                    entries = fail(std::move(colon).error());
                    break;
                }
                auto entry = any();
                if (!entry.ok()) {
                    entries = fail(std::move(entry).error());
                    break;
                }
                // Entries keep the order of the text, and a repeated key is stored again, not
                // merged. ContentSource::record depends on that to notice duplicates.
                value.map.emplace_back(std::move(**key), std::move(*entry));
            }
            leave();
            if (!entries.ok()) return fail(place(std::move(entries).error()));
            QV_TRY(end_map());
            return value;
        }
        default:
            if (c >= '0' && c <= '9') return parse_number(true);
            return fail(peek_error(std::string(kExpectedValue)));
    }
}

ReadStatus JsonSource::skip_value() {
    // Values of unknown keys are only checked for syntax, without a depth
    // limit: they are never built, so nesting costs no recursion here.
    std::vector<char> open;
    // Each round reads one value, and open holds the bracket of each container still unclosed. For
    // {"a":[1,2]} it grows to '{' '[', the comma after 1 starts another round for 2, then ']' and
    // '}' empty it and the function returns.
    for (;;) {
        int c = parse_whitespace();
        switch (c) {
            case -1:
                return fail(peek_error(std::string(kEofValue)));
            case 'n':
                eat();
                QV_TRY(parse_ident("ull"));
                break;
            case 't':
                eat();
                QV_TRY(parse_ident("rue"));
                break;
            case 'f':
                eat();
                QV_TRY(parse_ident("alse"));
                break;
            case '-':
                eat();
                // The number is converted and dropped, so one that is out of range is refused even
                // under an unknown key. Strings are decoded in the same way, which catches bad
                // escapes.
                QV_TRY(parse_number(false));
                break;
            case '"':
                eat();
                QV_TRY(parse_string_body());
                break;
            case '[':
            case '{': {
                eat();
                const int next = parse_whitespace();
                // An empty container is a complete value: it is never pushed, and break leads on
                // to the closing loop as it does after a scalar.
                if (c == '[' && next == ']') {
                    eat();
                    break;
                }
                if (c == '{' && next == '}') {
                    eat();
                    break;
                }
                open.push_back(static_cast<char>(c));
                // An object's first key and colon are read right away, so that the next round
                // starts at a value, just as it does in an array.
                if (c == '{') {
                    if (next != '"') {
                        return fail(peek_error(std::string(next < 0 ? kEofObject : kKeyMustBeString)));
                    }
                    eat();
                    QV_TRY(parse_string_body());
                    QV_TRY(object_colon());
                }
                continue;
            }
            default:
                if (c >= '0' && c <= '9') {
                    QV_TRY(parse_number(true));
                    break;
                }
                return fail(peek_error(std::string(kExpectedValue)));
        }
        // A value ended: close containers or move to the next member.
        for (;;) {
            // With no container left open the skipped value is complete. What follows it is not
            // looked at; the caller's next_key judges that.
            if (open.empty()) return Unit{};
            const int next = parse_whitespace();
            if (open.back() == '[') {
                if (next == ']') {
                    eat();
                    open.pop_back();
                    continue;
                }
                if (next == ',') {
                    eat();
                    break;
                }
                return fail(peek_error(std::string(next < 0 ? kEofList : kExpectedListCommaOrEnd)));
            }
            if (next == '}') {
                eat();
                open.pop_back();
                continue;
            }
            if (next == ',') {
                eat();
                // After a comma in an object the next key is read here, so a '}' at this point is
                // refused as a key that is not a string. In an array the next round meets the ']'
                // and reports an expected value.
                const int key = parse_whitespace();
                if (key == '"') {
                    eat();
                    QV_TRY(parse_string_body());
                    QV_TRY(object_colon());
                    break;
                }
                return fail(peek_error(std::string(key < 0 ? kEofObject : kKeyMustBeString)));
            }
            return fail(peek_error(std::string(next < 0 ? kEofObject : kExpectedObjectCommaOrEnd)));
        }
    }
}

// ---- containers ----

ReadStatus JsonSource::sequence(const std::function<ReadStatus(JsonSource&)>& element) {
    const int c = parse_whitespace();
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    if (c != '[') return fail(invalid_type("a sequence"));
    QV_TRY(enter());
    eat();
    ReadStatus elements = Unit{};
    bool first = true;
    for (;;) {
        auto more = next_element(first);
        if (!more.ok()) {
            elements = fail(std::move(more).error());
            break;
        }
        if (!*more) break;
        // The callback must read exactly one element from this source; next_element then expects a
        // comma or the closing bracket right behind it.
        elements = element(*this);
        if (!elements.ok()) break;
    }
    leave();
    // The bracket is read before the errors are looked at, so an unplaced error from the callback
    // is placed behind it when it is there. The element's own error takes precedence over a
    // failure to close.
    ReadStatus closed = end_seq();
    if (!elements.ok()) return fail(place(std::move(elements).error()));
    if (!closed.ok()) return closed;
    return Unit{};
}

// Reads a record from an object or from an array of its fields in key order. read_field gets the
// index of the key in shape.keys and must read that one value. Required keys have to come first in
// shape.keys, as shape.required is only a count.
ReadStatus JsonSource::record(const RecordShape& shape,
                              const std::function<ReadStatus(std::size_t, JsonSource&)>& read_field) {
    const int c = parse_whitespace();
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    if (c != '{' && c != '[') return fail(invalid_type(shape.expecting));
    QV_TRY(enter());
    eat();
    ReadStatus fields = Unit{};
    if (c == '{') {
        std::vector<bool> seen(shape.keys.size(), false);
        bool first = true;
        for (;;) {
            auto key = next_key(first);
            if (!key.ok()) {
                fields = fail(std::move(key).error());
                break;
            }
            if (!*key) {
                std::size_t i = 0;
                // Reports the first required key, in the order of the shape, that did not occur.
                // For absent optional keys read_field is simply not called, so their targets keep
                // what the caller put there.
                for (std::string_view name : shape.keys) {
                    if (i < shape.required && !seen[i]) {
                        fields = fail(missing_field(name));
                        break;
                    }
                    ++i;
                }
                break;
            }
            const std::size_t index = index_of(shape.keys, **key);
            // Only known keys are checked for repetition; an unknown key may occur several times.
            // The check comes before the value is read, so a field is never filled twice.
            if (index < shape.keys.size() && seen[index]) {
                fields = fail(duplicate_field(**key));
                break;
            }
            fields = object_colon();
            if (!fields.ok()) break;
            if (index == shape.keys.size()) {
                fields = skip_value();
            } else {
                seen[index] = true;
                fields = read_field(index, *this);
            }
            if (!fields.ok()) break;
        }
        leave();
        ReadStatus closed = end_map();
        if (!fields.ok()) return fail(place(std::move(fields).error()));
        if (!closed.ok()) return closed;
        return Unit{};
    }
    bool first = true;
    for (std::size_t i = 0; i < shape.keys.size(); ++i) {
        auto more = next_element(first);
        if (!more.ok()) {
            fields = fail(std::move(more).error());
            break;
        }
        if (!*more) {
            // i is the number of elements read so far. With two required keys, ["a"] ends at i = 1
            // and is refused as length 1; an array that stops among the optional keys is accepted.
            if (i < shape.required) fields = fail(invalid_length(i, shape.array_expecting));
            break;
        }
        fields = read_field(i, *this);
        if (!fields.ok()) break;
    }
    leave();
    ReadStatus closed = end_seq();
    if (!fields.ok()) return fail(place(std::move(fields).error()));
    if (!closed.ok()) return closed;
    return Unit{};
}

// Returns the position of the name in variants, so their order is the numbering the caller sees.
// An unknown name is placed after its closing quote, and the message lists the names in that same
// order.
ReadResult<std::size_t> JsonSource::variant_tag(std::initializer_list<std::string_view> variants) {
    const int c = parse_whitespace();
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    if (c != '"') return fail(invalid_type("variant identifier"));
    eat();
    auto name = parse_string_body();
    if (!name.ok()) return fail(place(std::move(name).error()));
    const std::size_t index = index_of(variants, *name);
    if (index < variants.size()) return index;
    std::string expected = "one of ";
    bool first = true;
    for (std::string_view v : variants) {
        if (!first) expected += ", ";
        first = false;
        expected += '`';
        expected += v;
        expected += '`';
    }
    return fail(place(unplaced("unknown variant `" + *name + "`, expected " + expected)));
}

// Finds which variant a value is and keeps everything else for later. In an object the tag may
// come after other members, so their types cannot be judged yet and they are buffered; in an array
// the tag must be the first element.
ReadResult<JsonSource::Tagged> JsonSource::tagged(std::string_view tag,
                                                  std::initializer_list<std::string_view> variants,
                                                  std::string_view expecting) {
    const int c = parse_whitespace();
    if (c < 0) return fail(peek_error(std::string(kEofValue)));
    if (c != '{' && c != '[') {
        // Any other value is read whole before it is refused.
        auto value = any();
        if (!value.ok()) return fail(std::move(value).error());
        return fail(place(invalid_type_error(unexpected(*value), expecting)));
    }
    QV_TRY(enter());
    eat();
    Tagged result;
    std::optional<std::size_t> variant;
    ReadStatus read = Unit{};
    if (c == '{') {
        result.rest.kind = Content::Kind::Map;
        bool first = true;
        for (;;) {
            auto key = next_key(first);
            if (!key.ok()) {
                read = fail(std::move(key).error());
                break;
            }
            if (!*key) {
                // Reaching the closing brace without the tag is the one way out of this loop that
                // has no error yet and no variant, so it is turned into one here.
                if (!variant) read = fail(missing_field(tag));
                break;
            }
            if (**key == tag) {
                if (variant) {
                    read = fail(duplicate_field(tag));
                    break;
                }
                read = object_colon();
                if (!read.ok()) break;
                auto index = variant_tag(variants);
                if (!index.ok()) {
                    read = fail(std::move(index).error());
                    break;
                }
                variant = *index;
                continue;
            }
            read = object_colon();
            if (!read.ok()) break;
            auto value = any();
            if (!value.ok()) {
                read = fail(std::move(value).error());
                break;
            }
            // The tag itself is not stored, so the variant's reader sees only its own members.
            // Values here are checked for syntax and depth; whether their types fit is found out
            // when rest is read.
            result.rest.map.emplace_back(std::move(**key), std::move(*value));
        }
        leave();
        ReadStatus closed = end_map();
        if (!read.ok()) return fail(place(std::move(read).error()));
        if (!closed.ok()) return fail(std::move(closed).error());
    } else {
        result.rest.kind = Content::Kind::Seq;
        bool first = true;
        auto more = next_element(first);
        if (!more.ok()) {
            read = fail(std::move(more).error());
        } else if (!*more) {
            read = fail(missing_field(tag));
        } else {
            auto index = variant_tag(variants);
            if (!index.ok()) {
                read = fail(std::move(index).error());
            } else {
                variant = *index;
                // first was cleared by the tag, so each further element needs a comma before it.
                // An array of a tag and one value leaves a rest with that single value.
                for (;;) {
                    auto next = next_element(first);
                    if (!next.ok()) {
                        read = fail(std::move(next).error());
                        break;
                    }
                    if (!*next) break;
                    auto value = any();
                    if (!value.ok()) {
                        read = fail(std::move(value).error());
                        break;
                    }
                    result.rest.seq.push_back(std::move(*value));
                }
            }
        }
        leave();
        ReadStatus closed = end_seq();
        if (!read.ok()) return fail(place(std::move(read).error()));
        if (!closed.ok()) return fail(std::move(closed).error());
    }
    // variant is set whenever this line is reached, because both branches turn an absent tag into
    // an error and return before it.
    result.variant = *variant;
    return result;
}

// ---- ContentSource ----

ReadResult<std::string> ContentSource::string() {
    // Buffered content holds no line or column, so errors made in this class are unplaced; a
    // JsonSource call that they pass out through gives them its own position.
    if (content_.kind != Content::Kind::String)
        return fail(invalid_type_error(unexpected(content_), "a string"));
    return content_.string;
}

ReadResult<std::optional<std::string>> ContentSource::optional_string() {
    if (content_.kind == Content::Kind::Null) return std::optional<std::string>{};
    return std::optional<std::string>{QV_TRY(string())};
}

ReadStatus ContentSource::sequence(const std::function<ReadStatus(ContentSource&)>& element) {
    if (content_.kind != Content::Kind::Seq)
        return fail(invalid_type_error(unexpected(content_), "a sequence"));
    for (const Content& item : content_.seq) {
        // Each item gets a source of its own, so a callback that ignores its element does not
        // disturb the next one. Depth is not counted again here, as enter limited it while the
        // tree was built.
        ContentSource source(item);
        QV_TRY(element(source));
    }
    return Unit{};
}

// Follows the same rules as JsonSource::record on a buffered value: keys may come in any order,
// and the first shape.required of them must be present. Fields read before a failure stay filled,
// so the caller has to discard the target on error.
ReadStatus ContentSource::record(const RecordShape& shape,
                                 const std::function<ReadStatus(std::size_t, ContentSource&)>& read_field) {
    if (content_.kind == Content::Kind::Map) {
        std::vector<bool> seen(shape.keys.size(), false);
        for (const auto& [key, value] : content_.map) {
            const std::size_t index = index_of(shape.keys, key);
            // An unknown member is passed over at no cost, though unlike one dropped by skip_value
            // it was built earlier and counted towards the depth limit.
            if (index == shape.keys.size()) continue;
            if (seen[index]) return fail(duplicate_field(key));
            seen[index] = true;
            ContentSource source(value);
            QV_TRY(read_field(index, source));
        }
        std::size_t i = 0;
        for (std::string_view name : shape.keys) {
            if (i < shape.required && !seen[i]) return fail(missing_field(name));
            ++i;
        }
        return Unit{};
    }
    if (content_.kind == Content::Kind::Seq) {
        // Never reads past the array or past the shape. With four keys, one of them required, six
        // elements give a count of 4: four are read, then the array is refused as "invalid length
        // 6, expected 4 elements in sequence".
        const std::size_t count = std::min(content_.seq.size(), shape.keys.size());
        if (count < shape.required) return fail(invalid_length(count, shape.array_expecting));
        for (std::size_t i = 0; i < count; ++i) {
            ContentSource source(content_.seq[i]);
            QV_TRY(read_field(i, source));
        }
        if (content_.seq.size() > count) return fail(in_sequence_length(content_.seq.size(), count));
        return Unit{};
    }
    return fail(invalid_type_error(unexpected(content_), shape.expecting));
}

ReadStatus ContentSource::unit() {
    // For a variant without fields, only an array with elements left after the tag is refused: one
    // such element gives "invalid length 1, expected 0 elements in sequence". Extra members of an
    // object are ignored, as unknown keys are in record.
    if (content_.kind == Content::Kind::Seq && !content_.seq.empty()) {
        return fail(in_sequence_length(content_.seq.size(), 0));
    }
    return Unit{};
}

}  // namespace quorvane::scripting::reader
