/*
 * Turns a prepared request into PHP source by collecting one string per line of the option array,
 * then wrapping the list in a fixed opening and closing. Text taken from the request goes through
 * php_string_literal before it enters a line, so a quote inside it does not end the literal. The
 * HEAD, TLS, credential, header and body options are added only when the request calls for them.
 * The helpers append to the same list, so the order of the calls is the order of the script.
 */
#include "core/snippets/php_snippet.h"

#include <vector>

#include "core/snippets/quoting.h"
#include "core/text/form_urlencoded.h"
#include "core/text/unicode.h"

namespace quorvane::snippets {
namespace {

// The length is compared first, so other lengths skip the upper-casing: "head" matches, while "
// head" has five characters and does not.
bool is_head(std::string_view method) {
    return method.size() == 4 && text::to_upper_ascii(method) == "HEAD";
}

// Joins before quoting, so that the pair becomes one literal: X and it's give 'X: it\'s'.
std::string pair_literal(std::string_view a, std::string_view separator, std::string_view b) {
    std::string text;
    text.reserve(a.size() + separator.size() + b.size());
    text.append(a).append(separator).append(b);
    return php_string_literal(text);
}

void php_header_lines(const std::vector<TextPair>& headers, std::vector<std::string>& lines) {
    for (const auto& [name, value] : headers)
        lines.push_back("        " + pair_literal(name, ": ", value) + ",");
}

void php_form_lines(const std::vector<SnippetFormField>& fields, std::vector<std::string>& lines) {
    for (const SnippetFormField& field : fields) {
        if (const auto* text_field = std::get_if<run::MultipartText>(&field)) {
            lines.push_back("        " + php_string_literal(text_field->key) + " => " +
                            php_string_literal(text_field->value) + ",");
        } else {
            const auto& file = std::get<run::MultipartFile>(field);
            lines.push_back("        " + php_string_literal(file.key) + " => new CURLFile(" +
                            php_string_literal(file.src) + "),");
        }
    }
}

}  // namespace

std::string php_string_literal(std::string_view text) {
    return backslash_quoted(text, '\'');
}

std::string php_snippet(const SnippetRequest& request) {
    std::vector<std::string> lines = {
        "    CURLOPT_URL => " + php_string_literal(request.url) + ",",
        "    CURLOPT_RETURNTRANSFER => true,",
        "    CURLOPT_CUSTOMREQUEST => " + php_string_literal(text::to_upper_ascii(request.method)) + ",",
    };
    // With a custom method alone libcurl would still wait for the body that a HEAD response
    // announces but does not carry; this option makes it finish after the headers.
    if (is_head(request.method)) lines.emplace_back("    CURLOPT_NOBODY => true,");
    if (!request.verify_tls) {
        lines.emplace_back("    CURLOPT_SSL_VERIFYPEER => false,");
        lines.emplace_back("    CURLOPT_SSL_VERIFYHOST => 0,");
    }
    if (request.basic) {
        lines.emplace_back("    CURLOPT_HTTPAUTH => CURLAUTH_BASIC,");
        lines.push_back("    CURLOPT_USERPWD => " +
                        pair_literal(request.basic->first, ":", request.basic->second) + ",");
    }
    if (!request.headers.empty()) {
        lines.emplace_back("    CURLOPT_HTTPHEADER => [");
        php_header_lines(request.headers, lines);
        lines.emplace_back("    ],");
    }
    std::visit(
        [&](const auto& body) {
            using B = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<B, SnippetBody::Raw>) {
                lines.push_back("    CURLOPT_POSTFIELDS => " + php_string_literal(body.text) + ",");
            } else if constexpr (std::is_same_v<B, SnippetBody::UrlEncoded>) {
                // Unlike the query parameter of API-key auth, nothing is kept
                // out of the encoding: braces and the mask are sent as typed.
                lines.push_back("    CURLOPT_POSTFIELDS => " +
                                php_string_literal(text::form_serialize(body.pairs)) + ",");
            } else if constexpr (std::is_same_v<B, SnippetBody::Multipart>) {
                // An array makes PHP's cURL send multipart/form-data, while the string of the
                // other two branches goes out as it stands.
                lines.emplace_back("    CURLOPT_POSTFIELDS => [");
                php_form_lines(body.fields, lines);
                lines.emplace_back("    ],");
            }
        },
        request.body.variant);

    std::string out = "<?php\n\n$curl = curl_init();\n\ncurl_setopt_array($curl, [\n";
    // Nested rows are entries of their own, so each gets its line feed here and the closing text
    // can begin with "]);".
    for (const std::string& line : lines)
        out.append(line).push_back('\n');
    out +=
        "]);\n\n$response = curl_exec($curl);\n\necho $response === false ? curl_error($curl) : $response;";
    return out;
}

}  // namespace quorvane::snippets
