#include "core/examples/masking.h"

#include <unicode/uchar.h>

#include <array>

#include "core/examples/sensitive_key.h"
#include "core/examples/unparsed_body_masking.h"
#include "core/json/text_reader.h"
#include "core/json/writer.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"

namespace quorvane::examples {
namespace {

constexpr std::array<std::string_view, 4> kAuthSchemes{"basic", "token", "bearer", "digest"};
// A bare "digest" says more about the server than the other words do, and
// is masked like any credential.
constexpr std::array<std::string_view, 3> kBareSchemeWords{"basic", "token", "bearer"};

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
    for (std::string_view w : words)
        if (word == w) return true;
    return false;
}

std::string without_placeholders(std::string_view value) {
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t open = value.find("{{", pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = value.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        out.append(value.substr(pos, open - pos));
        pos = close + 2;
    }
    out.append(value.substr(pos));
    return out;
}

bool opens_json_container(std::string_view body) {
    const std::size_t first = body.find_first_not_of(" \t\n\r");
    return first != std::string_view::npos && (body[first] == '{' || body[first] == '[');
}

// The media type before any parameters, between optional spaces and tabs,
// its letters in lower case.
std::string media_type(std::string_view content_type) {
    std::string_view type = content_type.substr(0, content_type.find(';'));
    const std::size_t start = type.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return text::to_lower_ascii(type.substr(start, type.find_last_not_of(" \t") + 1 - start));
}

bool is_form_urlencoded(std::string_view content_type) {
    return media_type(content_type) == "application/x-www-form-urlencoded";
}

// application/json, or any type with the +json suffix (RFC 6839).
bool is_json_type(std::string_view content_type) {
    const std::string type = media_type(content_type);
    return type == "application/json" || (type.find('/') != std::string::npos && type.ends_with("+json"));
}

// What was taken off before the text, put back in front of what masking
// made of it.
MaskedBody after(std::string_view kept, MaskedBody masked) {
    if (!kept.empty()) masked.text.insert(0, kept);
    return masked;
}

}  // namespace

std::string child_path(const std::string& parent, std::string_view child) {
    if (parent.empty()) return std::string(child);
    std::string out = parent;
    out.push_back('.');
    out.append(child);
    return out;
}

std::string mask_value(std::string_view value) {
    const std::string rest = without_placeholders(value);
    const std::string word = text::to_lower_ascii(text::trim_unicode_whitespace(rest));
    if (word.empty() || is_one_of(word, kBareSchemeWords)) return std::string(value);
    return std::string(MASKED_VALUE);
}

std::optional<AuthScheme> split_auth_scheme(std::string_view value) {
    const std::string valid = text::utf8_lossy(value);
    const std::string_view trimmed = text::trim_unicode_whitespace(valid);
    for (std::size_t pos = 0; pos < trimmed.size();) {
        const std::size_t at = pos;
        const char32_t c = text::next_code_point(trimmed, pos);
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) continue;
        const std::string_view scheme = trimmed.substr(0, at);
        if (!is_one_of(text::to_lower_ascii(scheme), kAuthSchemes)) return std::nullopt;
        return AuthScheme{std::string(scheme),
                          std::string(text::trim_start_unicode_whitespace(trimmed.substr(pos)))};
    }
    return std::nullopt;
}

std::string mask_header_value(std::string_view name, std::string_view value) {
    if (auto auth = split_auth_scheme(value)) return auth->scheme + " " + mask_value(auth->credentials);
    if (is_sensitive_key(name)) return mask_value(value);
    return std::string(value);
}

std::vector<model::KeyValue> mask_response_headers(const run::HeaderList& headers) {
    std::vector<model::KeyValue> rows;
    rows.reserve(headers.size());
    for (const auto& [name, value] : headers) {
        // Header bytes need not be UTF-8, while the stored document must be.
        model::KeyValue row;
        row.key = text::utf8_lossy(name);
        row.value = mask_header_value(row.key, text::utf8_lossy(value));
        rows.push_back(std::move(row));
    }
    return rows;
}

void mask_json_value(json::Value& value, const std::string& path, std::vector<std::string>& masked_paths) {
    if (value.is_array()) {
        auto& elements = value.get_ref<json::Value::array_t&>();
        for (std::size_t i = 0; i < elements.size(); ++i)
            mask_json_value(elements[i], child_path(path, std::to_string(i)), masked_paths);
        return;
    }
    if (!value.is_object()) return;
    for (auto& [key, member] : value.get_ref<json::Value::object_t&>()) {
        std::string member_path = child_path(path, key);
        if (!member.is_null() && is_sensitive_key(key)) {
            member = std::string(MASKED_VALUE);
            masked_paths.push_back(std::move(member_path));
        } else {
            mask_json_value(member, member_path, masked_paths);
        }
    }
}

MaskedBody mask_json_body(std::string_view body, std::string_view content_type) {
    // A prefix stays as received; the JSON after it is read as any other.
    const std::string_view prefix = body.substr(0, json_prefix_length(body));
    const std::string_view json_text = body.substr(prefix.size());
    auto parsed = json::parse_value(json_text);
    if (!parsed.ok()) {
        // A secret must not stay in clear because the reader refused the
        // text around it (a number out of range, a lone surrogate, deep
        // nesting, a cut body, a prefix it does not know).
        if (opens_json_container(json_text)) return after(prefix, mask_json_tokens(json_text));
        if (is_json_type(content_type)) {
            const std::size_t first = body.find_first_of("{[");
            if (first != std::string_view::npos)
                return after(body.substr(0, first), mask_json_tokens(body.substr(first)));
        }
        if (is_form_urlencoded(content_type)) return mask_form_body(body);
        return MaskedBody{std::string(body), {}};
    }
    MaskedBody out;
    mask_json_value(*parsed, std::string(), out.masked_paths);
    // The writer cannot fail on a tree the reader built: its strings are
    // valid UTF-8 and its numbers finite.
    out.text.reserve(128);
    out.text.append(prefix);
    json::Writer writer(out.text);
    json::write_value(writer, *parsed);
    return out;
}

}  // namespace quorvane::examples
