// The URL parser on any text, alone and against a base (the first line is
// the base, the rest a reference such as a Location header). A URL that
// parses serialises to a text that parses to the same serialisation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/url/url.h"

using namespace quorvane;

namespace {

void check_round_trip(const url::Url& parsed) {
    const std::string href = parsed.href();
    auto again = url::parse_url(href);
    if (!again.ok() || again->href() != href) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto whole = url::parse_url(text); whole.ok()) check_round_trip(*whole);

    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return 0;
    auto base = url::parse_url(text.substr(0, newline));
    if (!base.ok()) return 0;
    if (auto joined = url::parse_url(text.substr(newline + 1), *base); joined.ok()) check_round_trip(*joined);
    return 0;
}
