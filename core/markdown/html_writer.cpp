/*
 * Appends HTML to the caller's string as parse events arrive, each enter call writing an opening
 * tag and the matching leave call its end. The state kept between events is the stack
 * image_titles_, with one entry for each image still open. While it is not empty the output stands
 * inside an alt attribute, so links and spans write no tags and only text gets through. The end of
 * the outermost image closes that attribute and adds the title. Call finish() after the last
 * event, since an image left open would leave the tag cut off.
 */
#include "core/markdown/html_writer.h"

#include "core/markdown/html_entities.h"

namespace quorvane::markdown {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Bytes a destination keeps as they are inside href and src; the rest are
// percent-encoded. "&" and "'" stay too but are written as references.
bool is_url_safe(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_.!~*'();/?:@&=+$,%#[]").find(static_cast<char>(c)) != std::string_view::npos;
}

// The result starts with a space so that it can follow "<th" or "<td" directly; a column without
// alignment adds nothing.
std::string_view alignment(MD_ALIGN align) {
    switch (align) {
        case MD_ALIGN_LEFT:
            return " align=\"left\"";
        case MD_ALIGN_CENTER:
            return " align=\"center\"";
        case MD_ALIGN_RIGHT:
            return " align=\"right\"";
        case MD_ALIGN_DEFAULT:
            break;
    }
    return "";
}

}  // namespace

// The result is decoded but not escaped: a caller must pass it through escaped() or escaped_url()
// before it goes into markup.
std::string attribute_text(const MD_ATTRIBUTE& attribute) {
    std::string out;
    out.reserve(attribute.size);
    // md4c splits an attribute into typed pieces and ends the offsets with the attribute's size.
    // That last offset stops the loop and also makes reading entry i + 1 valid for the final
    // piece.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET start = attribute.substr_offsets[i];
        const std::string_view part(attribute.text + start, attribute.substr_offsets[i + 1] - start);
        switch (attribute.substr_types[i]) {
            case MD_TEXT_ENTITY:
                // A reference with an unknown name stays as it was written.
                out += decode_entity(part).value_or(std::string(part));
                break;
            case MD_TEXT_NULLCHAR:
                out += kReplacementCharacter;
                break;
            default:
                out += part;
                break;
        }
    }
    return out;
}

// Copies runs of plain text whole and puts a reference in place of each special character. With
// "a<b", the "<" at 1 appends "a" and "&lt;" and sets plain to 2; the tail "b" follows after the
// loop. Quotes are replaced too, because the same method fills double-quoted attributes.
void HtmlWriter::escaped(std::string_view text) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view reference;
        switch (text[i]) {
            case '&':
                reference = "&amp;";
                break;
            case '<':
                reference = "&lt;";
                break;
            case '>':
                reference = "&gt;";
                break;
            case '"':
                reference = "&quot;";
                break;
            default:
                continue;
        }
        out_.append(text.substr(plain, i - plain)).append(reference);
        plain = i + 1;
    }
    out_.append(text.substr(plain));
}

// Works byte by byte, so a character outside ASCII becomes several escapes. "%" is among the bytes
// kept, so a destination that already holds "%20" is not encoded twice.
void HtmlWriter::escaped_url(std::string_view url) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : url) {
        // Unsigned, because a negative char would give a wrong index into hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&') {
            out_ += "&amp;";
        } else if (c == '\'') {
            out_ += "&#x27;";
        } else if (is_url_safe(c)) {
            out_.push_back(ch);
        } else {
            // A space is 0x20: the high half gives "2", the low half "0", together "%20".
            out_.push_back('%');
            out_.push_back(hex[c >> 4]);
            out_.push_back(hex[c & 0x0F]);
        }
    }
}

// The type decides which md4c struct detail points to, so each cast must stay in the case of its
// own block type.
void HtmlWriter::enter_block(MD_BLOCKTYPE type, const void* detail) {
    switch (type) {
        case MD_BLOCK_QUOTE:
            out_ += "<blockquote>\n";
            break;
        case MD_BLOCK_UL:
            out_ += "<ul>\n";
            break;
        case MD_BLOCK_OL: {
            const unsigned start = static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start;
            // 1 is the HTML default and needs no attribute; a list that begins with "3." gets
            // start="3".
            out_ += start == 1 ? std::string("<ol>\n") : "<ol start=\"" + std::to_string(start) + "\">\n";
            break;
        }
        case MD_BLOCK_LI: {
            const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            // No line break here, so the text of a tight item follows the tag directly.
            out_ += "<li>";
            if (li->is_task) {
                out_ += li->task_mark == ' ' ? "<input type=\"checkbox\" disabled=\"\" /> "
                                             : "<input type=\"checkbox\" checked=\"\" disabled=\"\" /> ";
            }
            break;
        }
        case MD_BLOCK_HR:
            out_ += "<hr />\n";
            break;
        case MD_BLOCK_H:
            out_ += "<h" + std::to_string(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level) + ">";
            break;
        case MD_BLOCK_CODE: {
            const auto* code = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
            out_ += "<pre><code";
            if (code->lang.size > 0) {
                out_ += " class=\"language-";
                // The language comes from the document, so it is decoded and then escaped before
                // it enters the class attribute.
                escaped(attribute_text(code->lang));
                out_ += "\"";
            }
            out_ += ">";
            break;
        }
        case MD_BLOCK_P:
            out_ += "<p>";
            break;
        case MD_BLOCK_TABLE:
            out_ += "<table>\n";
            break;
        case MD_BLOCK_THEAD:
            out_ += "<thead>\n";
            break;
        case MD_BLOCK_TBODY:
            out_ += "<tbody>\n";
            break;
        case MD_BLOCK_TR:
            out_ += "<tr>\n";
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            out_ += type == MD_BLOCK_TH ? "<th" : "<td";
            out_ += alignment(static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align);
            out_ += ">";
            break;
        case MD_BLOCK_DOC:
        case MD_BLOCK_HTML:  // its text arrives escaped, outside any element
            break;
    }
}

// Must mirror enter_block: a block that opens an element there needs its end tag here. A rule is
// complete on entry, and documents and HTML blocks open no element.
void HtmlWriter::leave_block(MD_BLOCKTYPE type, const void* detail) {
    switch (type) {
        case MD_BLOCK_QUOTE:
            out_ += "</blockquote>\n";
            break;
        case MD_BLOCK_UL:
            out_ += "</ul>\n";
            break;
        case MD_BLOCK_OL:
            out_ += "</ol>\n";
            break;
        case MD_BLOCK_LI:
            out_ += "</li>\n";
            break;
        case MD_BLOCK_H:
            out_ += "</h" + std::to_string(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level) + ">\n";
            break;
        case MD_BLOCK_CODE:
            out_ += "</code></pre>\n";
            break;
        case MD_BLOCK_P:
            out_ += "</p>\n";
            break;
        case MD_BLOCK_TABLE:
            out_ += "</table>\n";
            break;
        case MD_BLOCK_THEAD:
            out_ += "</thead>\n";
            break;
        case MD_BLOCK_TBODY:
            out_ += "</tbody>\n";
            break;
        case MD_BLOCK_TR:
            out_ += "</tr>\n";
            break;
        case MD_BLOCK_TH:
            out_ += "</th>\n";
            break;
        case MD_BLOCK_TD:
            out_ += "</td>\n";
            break;
        case MD_BLOCK_DOC:
        case MD_BLOCK_HR:
        case MD_BLOCK_HTML:
            break;
    }
}

void HtmlWriter::enter_link(std::string_view destination, const MD_ATTRIBUTE& title) {
    // A tag inside the alt attribute would show up as text. leave_span has the same test, so the
    // "</a>" is left out as well.
    if (!image_titles_.empty()) return;
    out_ += "<a href=\"";
    escaped_url(destination);
    out_ += "\"";
    if (title.size > 0) {
        out_ += " title=\"";
        escaped(attribute_text(title));
        out_ += "\"";
    }
    out_ += ">";
}

void HtmlWriter::enter_image(std::string_view destination, const MD_ATTRIBUTE& title) {
    // Only the outermost image writes a tag. Its alt attribute stays open for the text events that
    // follow, until close_image() ends it.
    if (image_titles_.empty()) {
        out_ += "<img src=\"";
        escaped_url(destination);
        out_ += "\" alt=\"";
    }
    // Pushed for nested images and empty titles too, because each image end pops one entry; it
    // must come after the test above, which asks whether an image was already open.
    image_titles_.push_back(title.size > 0 ? attribute_text(title) : std::string());
}

void HtmlWriter::enter_span(MD_SPANTYPE type) {
    if (!image_titles_.empty()) return;
    switch (type) {
        case MD_SPAN_EM:
            out_ += "<em>";
            break;
        case MD_SPAN_STRONG:
            out_ += "<strong>";
            break;
        case MD_SPAN_CODE:
            out_ += "<code>";
            break;
        case MD_SPAN_DEL:
            out_ += "<del>";
            break;
        default:
            break;
    }
}

// Needs a non-empty stack; both callers check that first.
void HtmlWriter::close_image() {
    const std::string title = std::move(image_titles_.back());
    image_titles_.pop_back();
    // Entries still left mean that an inner image has ended: its title is dropped and the outer
    // alt text goes on.
    if (!image_titles_.empty()) return;
    out_ += "\"";
    if (!title.empty()) {
        out_ += " title=\"";
        escaped(title);
        out_ += "\"";
    }
    out_ += " />";
}

void HtmlWriter::finish() {
    while (!image_titles_.empty())
        close_image();
}

void HtmlWriter::leave_span(MD_SPANTYPE type) {
    // Handled before the test for an open image below, which would otherwise swallow the very
    // event that closes the image.
    if (type == MD_SPAN_IMG) {
        // The parser is known to end an image it never started on some
        // unbalanced input.
        if (!image_titles_.empty()) close_image();
        return;
    }
    if (!image_titles_.empty()) return;
    switch (type) {
        case MD_SPAN_EM:
            out_ += "</em>";
            break;
        case MD_SPAN_STRONG:
            out_ += "</strong>";
            break;
        case MD_SPAN_A:
            out_ += "</a>";
            break;
        case MD_SPAN_CODE:
            out_ += "</code>";
            break;
        case MD_SPAN_DEL:
            out_ += "</del>";
            break;
        default:
            break;
    }
}

void HtmlWriter::text(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
        case MD_TEXT_NULLCHAR:
            out_ += kReplacementCharacter;
            break;
        case MD_TEXT_BR:
            // A tag or line break has no place in alt text, so a space keeps the words apart.
            out_ += image_titles_.empty() ? "<br />\n" : " ";
            break;
        case MD_TEXT_SOFTBR:
            out_ += image_titles_.empty() ? "\n" : " ";
            break;
        case MD_TEXT_ENTITY:
            // Decoded first and escaped after: "&lt;" becomes "<" and then "&lt;" again, while the
            // unknown "&bogus;" comes out as "&amp;bogus;".
            escaped(decode_entity(text).value_or(std::string(text)));
            break;
        default:
            escaped(text);
            break;
    }
}

}  // namespace quorvane::markdown
