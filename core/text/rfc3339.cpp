/*
 * Reads date-time text into a UTC instant and writes instants back as text. Reading moves one
 * cursor from left to right, and the first part that fails gives the reason; the month, day and
 * clock fields are range-checked once the text has been read to its end, and the offset is
 * subtracted last. Writing splits the whole seconds into a day and a time of day, then the day
 * into a civil date. The splits round down, so instants before 1970 still have a non-negative time
 * of day and fraction.
 */
#include "core/text/rfc3339.h"

#include "core/text/unicode.h"

namespace quorvane::text {
namespace {

using namespace std::chrono;

constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kImpossible = "no possible date and time matching input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTrailing = "trailing input";

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// The range of std::chrono::year, which validates the calendar date.
constexpr std::int64_t kMaxYear = 32767;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Rounds toward negative infinity, where C++ division rounds toward zero: floor_div(-1, 86400) is
// -1, not 0, so the second before the epoch falls on the day before it.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A cursor over the text; every read reports the first reason it fails.
class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool at_end() const { return pos_ >= s_.size(); }
    // Callers check at_end() first; there is no bound check here.
    char peek() const { return s_[pos_]; }
    void skip_spaces() {
        while (!at_end() && is_space(peek()))
            ++pos_;
    }
    // Moves the cursor only on a full match, so that a failed try leaves it in place for the next
    // alternative.
    bool consume(std::string_view lit) {
        if (s_.substr(pos_).starts_with(lit)) {
            pos_ += lit.size();
            return true;
        }
        return false;
    }

    // Exactly `count` digits, after optional spaces.
    Result<int, std::string_view> digits(int count) {
        skip_spaces();
        return raw_digits(count);
    }
    // Skips no spaces, so the minus sign of an offset must touch its hours. Callers ask for two or
    // four digits, which an int holds.
    Result<int, std::string_view> raw_digits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_end()) return fail(kTooShort);
            if (!is_digit(peek())) return fail(kInvalid);
            value = value * 10 + (s_[pos_++] - '0');
        }
        return value;
    }

    // A separator, with optional spaces before it.
    Status<std::string_view> separator(char c) {
        skip_spaces();
        if (at_end()) return fail(kTooShort);
        if (peek() != c) return fail(kInvalid);
        ++pos_;
        return Unit{};
    }

    // Four digits, or a sign and four or more (the writer's form for years
    // outside 0 to 9999).
    Result<std::int64_t, std::string_view> year() {
        skip_spaces();
        if (at_end()) return fail(kTooShort);
        // Without a sign exactly four digits are taken; a fifth is left for the separator check,
        // which refuses it.
        if (peek() != '+' && peek() != '-') return QV_TRY(raw_digits(4));
        bool negative = s_[pos_++] == '-';
        std::int64_t value = QV_TRY(raw_digits(4));
        while (!at_end() && is_digit(peek())) {
            value = value * 10 + (s_[pos_++] - '0');
            // Checked after each further digit, so a long run of digits stops before value can
            // overflow.
            if (value > kMaxYear) return fail(kOutOfRange);
        }
        return negative ? -value : value;
    }

    // Nanoseconds of an optional fraction; digits past the ninth are ignored.
    Result<std::uint32_t, std::string_view> fraction() {
        if (at_end() || peek() != '.') return 0u;
        ++pos_;
        if (at_end()) return fail(kTooShort);
        if (!is_digit(peek())) return fail(kInvalid);
        std::uint32_t nanos = 0;
        int count = 0;
        for (; !at_end() && is_digit(peek()); ++pos_, ++count)
            if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(peek() - '0');
        // Scales a short fraction up to nanoseconds: ".5" gives 5 after one digit, and eight more
        // zeros make it 500'000'000.
        for (; count < 9; ++count)
            nanos *= 10;
        return nanos;
    }

    // Offset east of UTC in seconds.
    Result<std::int64_t, std::string_view> offset() {
        skip_spaces();
        if (at_end()) return fail(kTooShort);
        char c = peek();
        if (c == 'Z' || c == 'z') {
            ++pos_;
            return 0;
        }
        if (c == 'U' || c == 'u') {
            // Going letter by letter tells text that ends early ("UT", too short) from a wrong
            // letter ("UTX", invalid).
            for (char expected : std::string_view("utc")) {
                if (at_end()) return fail(kTooShort);
                if (to_lower_ascii(peek()) != expected) return fail(kInvalid);
                ++pos_;
            }
            return 0;
        }
        int sign;
        if (consume("+"))
            sign = 1;
        else if (consume("-") || consume("\xE2\x88\x92"))  // U+2212 MINUS SIGN
            sign = -1;
        else
            return fail(kInvalid);
        int hours = QV_TRY(raw_digits(2));
        // Colons and spaces here may be missing or repeated, so "+0530" and "+05 : :30" read
        // alike; the minutes themselves are required.
        while (!at_end() && (peek() == ':' || is_space(peek())))
            ++pos_;
        int minutes = QV_TRY(raw_digits(2));
        if (hours > 23 || minutes > 59) return fail(kOutOfRange);
        // The sign covers hours and minutes together: "-02:45" gives -9900.
        return sign * (hours * 3600 + minutes * 60);
    }

  private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

Result<DateTime, std::string_view> read(std::string_view text) {
    Reader r(text);
    std::int64_t y = QV_TRY(r.year());
    QV_TRY(r.separator('-'));
    int mo = QV_TRY(r.digits(2));
    QV_TRY(r.separator('-'));
    int d = QV_TRY(r.digits(2));

    if (r.at_end()) return fail(kTooShort);
    // Spaces are not skipped before this, as a space is itself an accepted separator; reading the
    // hour skips any further ones.
    if (!r.consume("T") && !r.consume("t") && !r.consume(" ")) return fail(kInvalid);

    int h = QV_TRY(r.digits(2));
    QV_TRY(r.separator(':'));
    int mi = QV_TRY(r.digits(2));
    QV_TRY(r.separator(':'));
    int sec = QV_TRY(r.digits(2));
    std::uint32_t nanos = QV_TRY(r.fraction());
    std::int64_t offset = QV_TRY(r.offset());
    r.skip_spaces();
    if (!r.at_end()) return fail(kTrailing);

    // A leap second (:60) cannot be told apart on the Unix time line; it
    // folds into the first second of the next minute, as timegm does.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return fail(kOutOfRange);
    year_month_day ymd{year{static_cast<int>(y)}, month{static_cast<unsigned>(mo)},
                       day{static_cast<unsigned>(d)}};
    // Days above 31 are already refused, so this catches days that the month lacks, such as
    // 2023-02-29, and gives them a reason of their own.
    if (!ymd.ok()) return fail(kImpossible);

    sys_seconds local = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec);
    // The offset is east of UTC, hence subtracted: 12:00 at +02:00 is 10:00 UTC. The date moves
    // with it where needed.
    return DateTime(local - seconds(offset), nanos);
}

// Digits come out last first, so they are collected in buf and copied back in reverse. The width
// is a minimum, and longer numbers are not cut. A 64-bit value has at most 20 digits, which buf
// holds.
void append_padded(std::string& out, std::uint64_t value, int width) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i)
        out.push_back('0');
    while (n > 0)
        out.push_back(buf[--n]);
}

// Civil date of a day count since 1970-01-01 over the whole int64 range
// (year_month_day stops at year 32767, DateTime does not).
struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Counts in years that start on 1 March, which puts the leap day last, and in eras of 400 years
// with 146097 days each. Day 0 shifts to 719468: era 4, day 135080 of it, year 369, day 306, month
// index 10, so 1 January. January and February belong to the next civil year, hence 1600 + 369 + 1
// = 1970.
Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned day_of_month = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month_of_year = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month_of_year <= 2), month_of_year, day_of_month};
}

}  // namespace

DateTime::DateTime(std::chrono::sys_seconds s, std::uint32_t ns)
    : seconds(s + std::chrono::seconds(ns / kNanosPerSecond)), nanos(ns % kNanosPerSecond) {}

DateTime now_utc() {
    return DateTime(std::chrono::system_clock::now());
}

Result<DateTime, std::string> parse_rfc3339(std::string_view text) {
    auto t = read(text);
    if (!t.ok()) return fail(std::string(t.error()));
    return *t;
}

void append_rfc3339(std::string& out, DateTime t) {
    const std::int64_t total = t.seconds.time_since_epoch().count();
    const std::int64_t days = floor_div(total, 86400);
    // Stays within 0 to 86399 before the epoch too: a total of -1 gives day -1 and second 86399,
    // 23:59:59.
    const std::int64_t in_day = total - days * 86400;
    const Civil c = civil_from_days(days);

    if (c.year >= 0 && c.year <= 9999) {
        append_padded(out, static_cast<std::uint64_t>(c.year), 4);
    } else {
        // Without a sign, year() would stop after four digits and could not read such a year back.
        out.push_back(c.year < 0 ? '-' : '+');
        append_padded(
            out, c.year < 0 ? 0 - static_cast<std::uint64_t>(c.year) : static_cast<std::uint64_t>(c.year), 4);
    }
    out.push_back('-');
    append_padded(out, c.month, 2);
    out.push_back('-');
    append_padded(out, c.day, 2);
    out.push_back('T');
    append_padded(out, static_cast<std::uint64_t>(in_day / 3600), 2);
    out.push_back(':');
    append_padded(out, static_cast<std::uint64_t>(in_day / 60 % 60), 2);
    out.push_back(':');
    append_padded(out, static_cast<std::uint64_t>(in_day % 60), 2);
    // Takes the shortest width that loses nothing: 500'000'000 writes ".500" and 250'000 writes
    // ".000250".
    if (t.nanos != 0) {
        out.push_back('.');
        if (t.nanos % 1'000'000 == 0)
            append_padded(out, t.nanos / 1'000'000, 3);
        else if (t.nanos % 1'000 == 0)
            append_padded(out, t.nanos / 1'000, 6);
        else
            append_padded(out, t.nanos, 9);
    }
    out.push_back('Z');
}

std::string format_rfc3339(DateTime t) {
    std::string out;
    append_rfc3339(out, t);
    return out;
}

std::int64_t to_unix_ms(DateTime t) {
    // nanos counts forward from the rounded-down second, so cutting it rounds down before the
    // epoch too: second -1 with 999'500'000 gives -1000 + 999 = -1.
    return t.seconds.time_since_epoch().count() * 1000 + t.nanos / 1'000'000;
}

DateTime from_unix_ms(std::int64_t ms) {
    // For -1 this is second -1, leaving 999 ms. The rest is 0 to 999, so its nanoseconds fit 32
    // bits.
    const std::int64_t s = floor_div(ms, 1000);
    return DateTime(std::chrono::sys_seconds(std::chrono::seconds(s)),
                    static_cast<std::uint32_t>(ms - s * 1000) * 1'000'000);
}

}  // namespace quorvane::text
