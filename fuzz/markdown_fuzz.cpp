// Any Markdown renders to HTML whose only tags are the writer's own, and no
// link or image keeps a script-running destination.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/markdown/render.h"

namespace {

// Names are compared exactly and in lower case, so a tag newly emitted by the renderer must be
// added here or the target aborts.
constexpr std::string_view kTags[] = {"p",     "h1", "h2",  "h3",  "h4",    "h5",        "h6",
                                      "ul",    "ol", "li",  "pre", "code",  "em",        "strong",
                                      "del",   "a",  "img", "hr",  "br",    "table",     "thead",
                                      "tbody", "tr", "th",  "td",  "input", "blockquote"};

bool is_writer_tag(std::string_view name) {
    for (std::string_view tag : kTags)
        if (tag == name) return true;
    return false;
}

void check_tags(std::string_view html) {
    // The search resumes one byte after each '<', so even one inside text or an attribute value
    // must begin a listed tag. A literal '<' from the input therefore has to come out escaped.
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        std::size_t start = at + 1;
        if (start < html.size() && html[start] == '/') ++start;
        std::size_t end = start;
        // The name stops at the first byte that is not a lowercase letter or digit: "</h1>" gives
        // "h1", while "<BR>" and "<!--" give an empty name, which is not listed and aborts.
        while (end < html.size() &&
               ((html[end] >= 'a' && html[end] <= 'z') || (html[end] >= '0' && html[end] <= '9')))
            ++end;
        if (!is_writer_tag(html.substr(start, end - start))) std::abort();
    }
}

void check_destinations(std::string_view html) {
    for (std::string_view attribute : {std::string_view("href=\""), std::string_view("src=\"")}) {
        for (std::size_t at = html.find(attribute); at != std::string_view::npos;
             at = html.find(attribute, at + 1)) {
            const std::size_t start = at + attribute.size();
            std::string cleaned;
            // The value runs to the next double quote. Spaces and control bytes are dropped and
            // capitals lowered, so "Java\tScript:" is compared as "javascript:". The unsigned cast
            // keeps bytes from 0x80 up from going negative and being dropped too.
            for (std::size_t i = start; i < html.size() && html[i] != '"'; ++i) {
                const auto c = static_cast<unsigned char>(html[i]);
                if (c > ' ') cleaned.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            }
            for (std::string_view scheme : {"javascript:", "vbscript:", "data:", "file:"})
                if (cleaned.starts_with(scheme)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html =
        quorvane::markdown::render_markdown_html(std::string_view(reinterpret_cast<const char*>(data), size));
    check_tags(html);
    check_destinations(html);
    return 0;
}
