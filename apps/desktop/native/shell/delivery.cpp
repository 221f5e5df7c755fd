#include "apps/desktop/native/shell/delivery.h"

#include <cstdio>

namespace quorvane::shell {
namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0.
std::size_t utf8_sequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out.push_back('"');
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(text.substr(i));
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
