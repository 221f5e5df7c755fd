/*
 * Turns numbers into text, for JSON output and for failure messages. shortest_digits splits a
 * positive double into its digits and the place of the decimal point, and append_double picks a
 * layout from those two. format_found_double shares the digits but writes large whole values out
 * in full.
 */
#include "core/json/number.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/json/error.h"

namespace quorvane::json {

std::string found_number(const Number& n) {
    switch (n.kind) {
        case Number::Kind::u64:
            return found_unsigned(n.u);
        case Number::Kind::i64:
            return found_signed(n.i);
        case Number::Kind::f64:
            break;
    }
    return found_float(n.d);
}

namespace {

// The shortest digits that read back as the same value, and where the
// decimal point stands: value = 0.digits * 10^point.
struct ShortestDigits {
    // Room to spare: the shortest form of a double has at most 17 digits.
    char digits[32];
    int length = 0;
    int point = 0;
};

// Precondition: finite and greater than zero.
ShortestDigits shortest_digits(double d) {
    // Scientific shortest form, e.g. "1.234e+05"; the layouts are ours.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = sci.find('e');
    ShortestDigits out;
    // Dropping the point leaves bare digits: "1.234e+05" gives 1234, length 4 and, below, point 6,
    // since 0.1234 * 10^6 is 123400.
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.') out.digits[out.length++] = sci[i];
    int exp10 = 0;
    // std::from_chars takes a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp10);
    out.point = exp10 + 1;
    return out;
}

// A whole value: its digits, the zeros up to the point, and ".0".
void append_whole(std::string& out, const ShortestDigits& s) {
    // Precondition: point is at least length, or the unsigned count of zeros would wrap. Digits
    // 1234 with point 6 give 123400.0.
    out.append(s.digits, static_cast<std::size_t>(s.length));
    out.append(static_cast<std::size_t>(s.point - s.length), '0');
    out.append(".0");
}

}  // namespace

void append_double(std::string& out, double d) {
    // Tests the sign bit rather than d < 0, so negative zero is written as -0.0.
    if (std::signbit(d)) {
        out.push_back('-');
        d = -d;
    }
    // Zero has to leave here, as shortest_digits requires a value above zero.
    if (d == 0) {
        out.append("0.0");
        return;
    }
    const ShortestDigits s = shortest_digits(d);
    const int length = s.length;
    const int kk = s.point;
    // 1e15 has point 16 and is written in full; 1e16 has point 17 and falls through to the
    // exponent form.
    if (kk >= length && kk <= 16) {
        append_whole(out, s);
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: 12.5 has digits 125 and point 2.
        out.append(s.digits, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(s.digits + kk, static_cast<std::size_t>(length - kk));
    } else if (kk > -5 && kk <= 0) {
        // 0.001234 has point -2, hence two zeros after the point. 1e-5, with point -4, is the
        // smallest power of ten written this way; 1e-6 gets an exponent.
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(s.digits, static_cast<std::size_t>(length));
    } else {
        out.push_back(s.digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(s.digits + 1, static_cast<std::size_t>(length - 1));
        }
        out.push_back('e');
        // The exponent counts from one digit before the point, so it is one less than kk: 1.5e300
        // has point 301.
        out.append(std::to_string(kk - 1));
    }
}

std::string format_double(double d) {
    std::string out;
    append_double(out, d);
    return out;
}

std::string format_found_double(double d) {
    const double magnitude = std::fabs(d);
    // Below 1e16 append_double already writes whole values in plain decimal, so the two texts
    // agree there.
    if (!(magnitude >= 1e16) || !std::isfinite(magnitude)) return format_double(d);
    std::string out;
    if (std::signbit(d)) out.push_back('-');
    // From 10^16 up every double is whole.
    append_whole(out, shortest_digits(magnitude));
    return out;
}

}  // namespace quorvane::json
