// Whatever a request holds, its curl command is words of letters, digits,
// "-" and spaces plus single-quoted strings, so a shell runs nothing of it;
// and every PHP literal reads back as the text it was made from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/snippets/curl_snippet.h"
#include "core/snippets/php_snippet.h"

namespace {

using namespace quorvane;

// Fields of the request, separated by NUL bytes in the input.
std::vector<std::string> fields_of(std::string_view input) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // At most eight fields are taken, and bytes after the eighth field's NUL are ignored.
    while (out.size() < 8) {
        const std::size_t nul = input.find('\0', start);
        out.emplace_back(
            input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    // Padding with empty strings lets the caller index f[0] to f[7] for any input, even an empty
    // one.
    out.resize(8);
    return out;
}

bool is_bare(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ' ';
}

// Walks the command as a shell would split it. For 'it'\''s' it jumps over 'it', steps over the
// escaped quote, then jumps over 's'.
void check_shell_words(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') {
            // A POSIX shell takes everything between single quotes literally, backslashes
            // included, so the content is skipped unchecked; a quote that never closes aborts.
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) std::abort();
            i = close;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Backslash and newline together continue the line, so both are consumed; a newline
            // alone outside quotes would end the command and aborts.
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\'') {
            ++i;  // the escaped quote of '\''
        } else if (!is_bare(c)) {
            std::abort();
        }
    }
}

std::string read_php_literal(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') std::abort();
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 2 < literal.size() &&
            (literal[i + 1] == '\\' || literal[i + 1] == '\''))
            ++i;
        else if (literal[i] == '\'')
            std::abort();
        out.push_back(literal[i]);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> f = fields_of(std::string_view(reinterpret_cast<const char*>(data), size));
    snippets::SnippetRequest request;
    request.method = f[0];
    request.url = f[1];
    request.headers = {{f[2], f[3]}};
    // The header's two fields are reused in swapped order, so the same bytes reach both places.
    request.basic = snippets::TextPair{f[3], f[2]};
    request.verify_tls = size % 2 == 0;
    // The input length alone picks the options: 7 bytes give verify_tls false and a UrlEncoded
    // body, and the six lengths from 6 to 11 cover each pairing.
    switch (size % 3) {
        case 0:
            request.body.variant = snippets::SnippetBody::Raw{f[4]};
            break;
        case 1:
            request.body.variant = snippets::SnippetBody::UrlEncoded{{{f[4], f[5]}}};
            break;
        default:
            request.body.variant = snippets::SnippetBody::Multipart{
                {run::MultipartText{f[4], f[5]}, run::MultipartFile{f[6], f[7]}}};
            break;
    }
    check_shell_words(snippets::curl_snippet(request));
    // Each field is checked as a literal, even those the chosen body leaves out. The full PHP
    // snippet is only built, and its text is not examined.
    for (const std::string& field : f)
        if (read_php_literal(snippets::php_string_literal(field)) != field) std::abort();
    (void)snippets::php_snippet(request);
    return 0;
}
