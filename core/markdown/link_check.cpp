/*
 * Decides whether a destination may stay by reading its scheme from a cleaned copy; what it
 * returns is a view of the caller's own text or the constant "#", so the caller's text must
 * outlive the result.
 */
#include "core/markdown/link_check.h"

#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::markdown {
namespace {

bool is_control(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::string sanitize_url_text(std::string_view destination) {
    std::string out;
    out.reserve(destination.size());
    std::size_t pos = 0;
    while (pos < destination.size()) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(destination, pos);
        // A step that does not advance would repeat forever.
        if (pos == start) break;
        if (!is_control(c) && !text::is_unicode_white_space(c))
            out.append(destination.substr(start, pos - start));
    }
    return out;
}

std::string_view sanitize_link_url(std::string_view destination, bool is_image) {
    const std::string cleaned = sanitize_url_text(destination);
    const std::size_t colon = cleaned.find(':');
    if (colon == std::string::npos) return destination;
    // A colon after "/", "?" or "#" belongs to a path, query or fragment, as in "a/b:c", so the
    // destination is relative.
    if (cleaned.find_first_of("/?#") < colon) return destination;
    const std::string scheme = text::to_lower_ascii(std::string_view(cleaned).substr(0, colon));
    if (scheme == "http" || scheme == "https" || (!is_image && scheme == "mailto")) return destination;
    // An empty scheme, as in ":x", ends here too.
    return kRefusedDestination;
}

}  // namespace quorvane::markdown
