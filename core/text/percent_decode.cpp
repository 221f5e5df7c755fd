#include "core/text/percent_decode.h"

#include "core/text/hex.h"

namespace quorvane::text {

// A "%" that does not start two hexadecimal digits is kept as it is, as
// browsers do, rather than failing the whole text.
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const int hi = input[i] == '%' && i + 2 < input.size() ? hex_value(input[i + 1]) : -1;
        const int lo = hi >= 0 ? hex_value(input[i + 2]) : -1;
        if (lo >= 0) {
            out.push_back(static_cast<char>(hi << 4 | lo));
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

}  // namespace quorvane::text
