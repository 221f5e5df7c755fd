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

void append_double(std::string& out, double d) {
    if (std::signbit(d)) {
        out.push_back('-');
        d = -d;
    }
    if (d == 0) {
        out.append("0.0");
        return;
    }
    // Scientific shortest form, e.g. "1.234e+05"; the layout below is ours.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = sci.find('e');
    char digits[32];
    int length = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.') digits[length++] = sci[i];
    int exp10 = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp10);
    int k = exp10 - (length - 1);  // value = digits * 10^k
    int kk = length + k;           // position of the decimal point
    if (k >= 0 && kk <= 16) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(kk - length), '0');
        out.append(".0");
    } else if (kk > 0 && kk <= 16) {
        out.append(digits, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(digits + kk, static_cast<std::size_t>(length - kk));
    } else if (kk > -5 && kk <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out.push_back(digits[0]);
        if (length > 1) {
            out.push_back('.');
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out.push_back('e');
        out.append(std::to_string(kk - 1));
    }
}

std::string format_double(double d) {
    std::string out;
    append_double(out, d);
    return out;
}

}  // namespace quorvane::json
