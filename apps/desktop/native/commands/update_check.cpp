/*
 * Turns dotted version text into numbers that can be compared, and derives the download page from
 * the downloads address. Parsing is strict: a sign, a suffix, an empty piece or a wrong number of
 * pieces gives no value.
 */
#include "apps/desktop/native/commands/update_check.h"

#include <limits>

#include "core/url/url.h"

namespace quorvane::commands {

std::optional<VersionParts> parse_version_parts(std::string_view text) {
    VersionParts parts{};
    std::size_t index = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
        if (index == parts.size() || piece.empty()) return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            const auto digit = static_cast<std::uint64_t>(c - '0');
            // Tested before multiplying, so value never wraps: 1844674407370955161 may still take
            // the digit 5, but 6 is refused.
            if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
        parts[index++] = value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (index != parts.size()) return std::nullopt;
    return parts;
}

std::string download_page_url(std::string_view downloads_url) {
    auto url = url::parse_url(downloads_url);
    if (!url) return std::string(downloads_url);
    return url->origin() + "/#download";
}

}  // namespace quorvane::commands
