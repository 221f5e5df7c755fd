#include "core/snippets/curl_snippet.h"

#include <vector>

#include "core/snippets/quoting.h"
#include "core/text/form_urlencoded.h"
#include "core/text/unicode.h"

namespace quorvane::snippets {
namespace {

constexpr std::string_view kSeparator = " \\\n  ";

bool is_plain_method(std::string_view method) {
    if (method.empty()) return false;
    for (char c : method)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// Methods come from imported collections as well as from the user: one that
// is not a plain word would otherwise run as shell syntax when the snippet
// is pasted ("GET$(touch x)"), so only a plain word stands bare.
std::string method_argument(std::string_view method) {
    std::string upper = text::to_upper_ascii(method);
    return is_plain_method(upper) ? upper : shell_quote(upper);
}

// curl takes a form field's name up to its first "=" and has no escape for
// one inside it: a key holding "=" would move the rest of the key into the
// field's content, where ";filename=" or "@file" take effect. Each "=" of the
// key is percent-encoded instead, so the only "=" curl sees is the one before
// "@", and a key can neither name another file nor set part attributes.
std::string form_file_key(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '=') {
            out += "%3D";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// curl reads "[1-5]" and "{a,b}" in a URL as a pattern standing for several
// URLs and sends one request for each; a withheld "{{name}}" stops it as a
// pattern it cannot read. Such a URL gets globbing switched off, so the
// command sends the one request it shows.
bool has_glob_characters(std::string_view url) {
    return url.find_first_of("[]{}") != std::string_view::npos;
}

std::string joined(std::string_view a, std::string_view separator, std::string_view b) {
    std::string out;
    out.reserve(a.size() + separator.size() + b.size());
    out.append(a).append(separator).append(b);
    return out;
}

void curl_header_args(const std::vector<TextPair>& headers, std::vector<std::string>& args) {
    for (const auto& [name, value] : headers)
        args.push_back("-H " + shell_quote(joined(name, ": ", value)));
}

// curl encodes only what follows the first "=" and sends the name as it
// stands, so a key holding "&", "=", "+" or "%" would reach the server as
// other fields. The key is encoded here as the executor encodes it.
void curl_urlencoded_args(const std::vector<TextPair>& pairs, std::vector<std::string>& args) {
    for (const auto& [key, value] : pairs)
        args.push_back("--data-urlencode " +
                       shell_quote(joined(text::form_encode_component(key), "=", value)));
}

void curl_form_args(const std::vector<SnippetFormField>& fields, std::vector<std::string>& args) {
    for (const SnippetFormField& field : fields) {
        if (const auto* text_field = std::get_if<run::MultipartText>(&field)) {
            args.push_back("--form-string " + shell_quote(joined(text_field->key, "=", text_field->value)));
        } else {
            const auto& file = std::get<run::MultipartFile>(field);
            args.push_back("--form " + shell_quote(joined(form_file_key(file.key), "=@",
                                                          backslash_quoted(file.src, '"'))));
        }
    }
}

}  // namespace

std::string curl_snippet(const SnippetRequest& request) {
    std::vector<std::string> args;
    args.push_back("curl -X " + method_argument(request.method) + " " + shell_quote(request.url));
    if (has_glob_characters(request.url)) args.emplace_back("--globoff");
    if (!request.verify_tls) args.emplace_back("--insecure");
    if (request.basic)
        args.push_back("-u " + shell_quote(joined(request.basic->first, ":", request.basic->second)));
    curl_header_args(request.headers, args);
    std::visit(
        [&](const auto& body) {
            using B = std::decay_t<decltype(body)>;
            if constexpr (std::is_same_v<B, SnippetBody::Raw>) {
                args.push_back("--data-raw " + shell_quote(body.text));
            } else if constexpr (std::is_same_v<B, SnippetBody::UrlEncoded>) {
                curl_urlencoded_args(body.pairs, args);
            } else if constexpr (std::is_same_v<B, SnippetBody::Multipart>) {
                curl_form_args(body.fields, args);
            }
        },
        request.body.variant);

    std::string out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += kSeparator;
        out += args[i];
    }
    return out;
}

}  // namespace quorvane::snippets
