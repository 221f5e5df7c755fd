/*
 * Turns a delivery for the page into JavaScript that calls the page's receive function with a
 * header object and the text as a string literal. One walker decides how each byte is escaped, and
 * both the size count and the writer use it, so the reserved room matches what is written.
 * goes_as_argument picks out large texts that can travel outside a script. The header can also be
 * built by itself.
 */
#include "apps/desktop/native/shell/delivery.h"

#include <cstdio>

#include "core/text/utf8.h"

namespace quorvane::shell {
namespace {

// Bytes that stand for themselves in the literal; runs of them are copied
// whole, which is nearly all of a large answer.
bool is_plain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Walks the literal of `text` (quotes excluded) as runs of plain bytes and
// written-out pieces, so that measuring and writing follow one rule.
template <class Plain, class Piece>
void walk_literal(std::string_view text, Plain plain, Piece piece) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && is_plain(static_cast<unsigned char>(text[run])))
            ++run;
        if (run > i) {
            plain(text.substr(i, run - i));
            i = run;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = text::utf8_sequence_length(text, i);
            if (n == 0) {
                // Only the one bad byte is replaced and the walk resumes at the next, so a broken
                // sequence can give several replacement characters but never stops the text.
                piece("\\ufffd");
                ++i;
                continue;
            }
            const std::string_view seq = text.substr(i, n);
            // U+2028 and U+2029 are valid in JSON, but older JavaScript treats them as line ends,
            // which would break the literal.
            if (seq == "\xE2\x80\xA8") {
                piece("\\u2028");
            } else if (seq == "\xE2\x80\xA9") {
                piece("\\u2029");
            } else {
                plain(seq);
            }
            i += n;
            continue;
        }
        switch (c) {
            case '"':
                piece("\\\"");
                break;
            case '\\':
                piece("\\\\");
                break;
            case '\n':
                piece("\\n");
                break;
            case '\r':
                piece("\\r");
                break;
            case '\t':
                piece("\\t");
                break;
            default: {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                piece(std::string_view(buf, 6));
            }
        }
        ++i;
    }
}

std::size_t literal_size(std::string_view text) {
    // Starts at 2 for the quotes. The text {"a":1} has 7 bytes and two quotes to escape, so its
    // literal takes 2 + 7 + 2 = 11.
    std::size_t size = 2;
    const auto count = [&size](std::string_view s) { size += s.size(); };
    walk_literal(text, count, count);
    return size;
}

void append_literal(std::string& out, std::string_view text) {
    out.push_back('"');
    const auto append = [&out](std::string_view s) { out.append(s); };
    walk_literal(text, append, append);
    out.push_back('"');
}

}  // namespace

std::string delivery_header(const Delivery& d) {
    switch (d.kind) {
        case Delivery::Kind::Reply:
            // Token and event name go through the literal writer, so quotes in them cannot break
            // the object; the id is written as a bare number.
            return "{\"t\":\"reply\",\"token\":" + js_string_literal(d.token) + ",\"id\":" + std::to_string(d.id) +
                   ",\"ok\":" + (d.ok ? "true" : "false") + "}";
        case Delivery::Kind::Event:
            return "{\"t\":\"event\",\"event\":" + js_string_literal(d.event) + "}";
        case Delivery::Kind::Menu:
            return "{\"t\":\"menu\",\"token\":" + js_string_literal(d.token) +
                   ",\"id\":" + std::to_string(d.id) + (d.keys_first ? ",\"keysFirst\":true}" : "}");
    }
    return {};
}

bool goes_as_argument(const Delivery& d) {
    // Small texts, nearly all of them, stay in scripts: one evaluation
    // carries a whole batch of them.
    constexpr std::size_t kArgumentFrom = 64 * 1024;
    // The cheap tests come first, and the scans run only on texts of 65536 bytes or more. A text
    // with a NUL or invalid UTF-8 stays in a script, where the literal escapes or replaces those
    // bytes.
    return d.kind != Delivery::Kind::Menu && d.text.size() >= kArgumentFrom && d.text.find('\0') == std::string::npos &&
           text::is_valid_utf8(d.text);
}

namespace {

constexpr std::string_view kReceive = "window.__QUORVANE_RECEIVE__(";
constexpr std::string_view kEnd = ");\n";

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(literal_size(text));
    append_literal(out, text);
    return out;
}

void append_delivery_script(std::string& out, const Delivery& d) {
    const std::string header = delivery_header(d);
    // A menu delivery's own text is not sent; the page gets the string "null" in its place.
    const std::string_view value = d.kind == Delivery::Kind::Menu ? std::string_view("null") : d.text;
    // Measured first: a large answer is copied once, into room made for it.
    out.reserve(out.size() + kReceive.size() + header.size() + 1 + literal_size(value) + kEnd.size());
    out.append(kReceive).append(header).append(",");
    append_literal(out, value);
    // The closing semicolon and newline let calls be appended one after another to the same
    // script.
    out.append(kEnd);
}

std::string delivery_script(const Delivery& d) {
    std::string out;
    append_delivery_script(out, d);
    return out;
}

}  // namespace quorvane::shell
