#include "core/markdown/render.h"

#include <algorithm>

#include "core/markdown/html_writer.h"
#include "core/markdown/link_check.h"
#include "core/text/utf8.h"

namespace quorvane::markdown {
namespace {

// Tables, strikethrough and task lists, nothing else: no autolinks of bare
// addresses, and the HTML recognition stays on so that an HTML block is
// still one block (its Markdown inside is not rendered) when it is shown as
// text.
constexpr unsigned kFlags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;

// md4c 0.4.8 hands, on some malformed input, a text span that runs a few
// bytes past the end of the document. It parses a copy with this many NUL
// bytes after the text, and spans are cut at the document's end.
constexpr std::size_t kPadding = 16;

struct Render {
    HtmlWriter writer;
    const char* begin;
    const char* end;
};

// Between the parser and the writer: raw HTML becomes text, and every link
// and image destination is checked.
int on_enter_block(MD_BLOCKTYPE type, void* detail, void* render) {
    static_cast<Render*>(render)->writer.enter_block(type, detail);
    return 0;
}

int on_leave_block(MD_BLOCKTYPE type, void* detail, void* render) {
    static_cast<Render*>(render)->writer.leave_block(type, detail);
    return 0;
}

int on_enter_span(MD_SPANTYPE type, void* detail, void* render) {
    auto& w = static_cast<Render*>(render)->writer;
    if (type == MD_SPAN_A) {
        const auto* a = static_cast<const MD_SPAN_A_DETAIL*>(detail);
        const std::string destination = attribute_text(a->href);
        w.enter_link(sanitize_link_url(destination, false), a->title);
    } else if (type == MD_SPAN_IMG) {
        const auto* img = static_cast<const MD_SPAN_IMG_DETAIL*>(detail);
        const std::string destination = attribute_text(img->src);
        w.enter_image(sanitize_link_url(destination, true), img->title);
    } else {
        w.enter_span(type);
    }
    return 0;
}

int on_leave_span(MD_SPANTYPE type, void*, void* writer) {
    static_cast<HtmlWriter*>(writer)->leave_span(type);
    return 0;
}

int on_text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* writer) {
    static_cast<HtmlWriter*>(writer)->text(type == MD_TEXT_HTML ? MD_TEXT_NORMAL : type,
                                           std::string_view(text, size));
    return 0;
}

}  // namespace

std::string render_markdown_html(std::string_view source) {
    std::string out;
    if (source.empty()) return out;
    // Descriptions arrive as JSON text and are valid UTF-8; only callers that
    // hand over arbitrary bytes get them replaced.
    std::string document = text::is_valid_utf8(source) ? std::string(source) : text::utf8_lossy(source);
    const std::size_t size = document.size();
    document.append(kPadding, '\0');

    out.reserve(size * 3 / 2);
    Render render{HtmlWriter(out), document.data(), document.data() + size};
    const MD_PARSER parser{0,       kFlags,  on_enter_block, on_leave_block, on_enter_span, on_leave_span,
                           on_text, nullptr, nullptr};
    md_parse(document.data(), static_cast<MD_SIZE>(size), &parser, &render);
    render.writer.finish();
    return out;
}

}  // namespace quorvane::markdown
