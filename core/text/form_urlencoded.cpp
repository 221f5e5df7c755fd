#include "core/text/form_urlencoded.h"

#include "core/text/percent_decode.h"
#include "core/text/utf8.h"

namespace quorvane::text {
namespace {

// The bytes that the form serializer leaves alone. Everything else, "~" and
// "!'()" included, is escaped: servers that decode forms strictly expect
// exactly what browsers send, which differs from RFC 3986's unreserved set.
bool is_form_safe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

}  // namespace

// "+" stands for a space only in forms, so it is replaced before the
// percent escapes are decoded ("%2B" stays a plus sign).
std::string form_decode_component(std::string_view part) {
    std::string plus_replaced(part);
    for (char& c : plus_replaced)
        if (c == '+') c = ' ';
    return utf8_lossy(percent_decode(plus_replaced));
}

void append_form_component(std::string& out, std::string_view utf8) {
    constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : utf8) {
        auto c = static_cast<unsigned char>(ch);
        if (is_form_safe(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
}

std::string form_encode_component(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    append_form_component(out, utf8);
    return out;
}

std::string form_serialize(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    bool first = true;
    for (const auto& [name, value] : pairs) {
        if (!first) out.push_back('&');
        first = false;
        append_form_component(out, name);
        out.push_back('=');
        append_form_component(out, value);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> form_parse(std::string_view input) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!input.empty()) {
        std::size_t amp = input.find('&');
        std::string_view sequence = input.substr(0, amp);
        input = amp == std::string_view::npos ? std::string_view() : input.substr(amp + 1);
        if (sequence.empty()) continue;
        std::size_t eq = sequence.find('=');
        std::string_view name = sequence.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1);
        pairs.emplace_back(form_decode_component(name), form_decode_component(value));
    }
    return pairs;
}

}  // namespace quorvane::text
