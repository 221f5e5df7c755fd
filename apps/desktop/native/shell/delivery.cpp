#include "apps/desktop/native/shell/delivery.h"

#include <cstdio>

#include "core/text/utf8.h"

namespace quorvane::shell {

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = text::utf8_sequence_length(text, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
                continue;
            }
            const std::string_view seq = text.substr(i, n);
            if (seq == "\xE2\x80\xA8") {
                out += "\\u2028";
            } else if (seq == "\xE2\x80\xA9") {
                out += "\\u2029";
            } else {
                out.append(seq);
            }
            i += n;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
        ++i;
    }
    out.push_back('"');
    return out;
}

std::string delivery_script(const Delivery& d) {
    std::string header;
    switch (d.kind) {
        case Delivery::Kind::Reply:
            header = "{t:\"reply\",token:" + js_string_literal(d.token) + ",id:" + std::to_string(d.id) +
                     ",ok:" + (d.ok ? "true" : "false") + "}";
            break;
        case Delivery::Kind::Event:
            header = "{t:\"event\",event:" + js_string_literal(d.event) + "}";
            break;
        case Delivery::Kind::Menu:
            header = "{t:\"menu\",token:" + js_string_literal(d.token) + ",id:" + std::to_string(d.id) + "}";
            break;
    }
    const std::string_view value = d.kind == Delivery::Kind::Menu ? std::string_view("null") : d.text;
    return "window.__QUORVANE_RECEIVE__(" + header + "," + js_string_literal(value) + ");\n";
}

}  // namespace quorvane::shell
