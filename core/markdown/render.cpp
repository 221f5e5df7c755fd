#include "core/markdown/render.h"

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

// Between the parser and the writer: raw HTML becomes text, and every link
// and image destination is checked.
int on_enter_block(MD_BLOCKTYPE type, void* detail, void* writer) {
    static_cast<HtmlWriter*>(writer)->enter_block(type, detail);
    return 0;
}

int on_leave_block(MD_BLOCKTYPE type, void* detail, void* writer) {
    static_cast<HtmlWriter*>(writer)->leave_block(type, detail);
    return 0;
}

int on_enter_span(MD_SPANTYPE type, void* detail, void* writer) {
    auto& w = *static_cast<HtmlWriter*>(writer);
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
    // Descriptions arrive as JSON text, so this copy is only for callers
    // that hand over bytes: the writer passes text through unchanged.
    std::string valid;
    if (!text::is_valid_utf8(source)) {
        valid = text::utf8_lossy(source);
        source = valid;
    }
    out.reserve(source.size() * 3 / 2);
    HtmlWriter writer(out);
    const MD_PARSER parser{0,       kFlags,  on_enter_block, on_leave_block, on_enter_span, on_leave_span,
                           on_text, nullptr, nullptr};
    md_parse(source.data(), static_cast<MD_SIZE>(source.size()), &parser, &writer);
    return out;
}

}  // namespace quorvane::markdown
