#include "core/runner/secret_masking.h"

#include <algorithm>
#include <variant>

#include "core/text/base64.h"
#include "core/text/unicode.h"
#include "core/text/utf8.h"
#include "core/url/percent_encode.h"

namespace quorvane::runner {
namespace {

bool contains_any(std::string_view text, const SecretList& secrets) {
    return std::any_of(secrets.begin(), secrets.end(),
                       [&](const std::string& s) { return text.find(s) != std::string_view::npos; });
}

std::string masked_copy(std::string_view text, const SecretList& secrets) {
    std::string out(text);
    mask_replace_all(out, secrets);
    return out;
}

// Where the host part of the authority after `scheme_end` (the index of a
// "://") starts and ends. The host part keeps its port; it follows the last
// "@" of the authority. `stops` are the bytes that end the authority.
void find_host_part(std::string_view text, std::size_t scheme_end, std::string_view stops,
                    std::size_t& host_begin, std::size_t& host_end) {
    const std::size_t authority = scheme_end + 3;
    host_end = text.find_first_of(stops, authority);
    if (host_end == std::string_view::npos) host_end = text.size();
    const std::size_t at = text.substr(authority, host_end - authority).rfind('@');
    host_begin = at == std::string_view::npos ? authority : authority + at + 1;
}

// The URL as sent: only the host part of the first authority is exempt.
void mask_url(std::string& url, const SecretList& secrets) {
    if (!contains_any(url, secrets)) return;
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos) {
        mask_replace_all(url, secrets);
        return;
    }
    std::size_t host_begin = 0;
    std::size_t host_end = 0;
    find_host_part(url, scheme_end, "/?#", host_begin, host_end);
    const std::string_view view(url);
    std::string out = masked_copy(view.substr(0, host_begin), secrets);
    out.append(view.substr(host_begin, host_end - host_begin));
    out += masked_copy(view.substr(host_end), secrets);
    url = std::move(out);
}

// Error texts quote URLs inside prose ("invalid URL `...`: ...", "error
// sending request for url (...)"); each quoted URL keeps its host part for
// the same reason the prepared URL does. The authority also ends at blanks
// and at the quoting characters the messages use.
void mask_message(std::string& message, const SecretList& secrets) {
    if (!contains_any(message, secrets)) return;
    const std::string_view view(message);
    std::string out;
    std::size_t done = 0;
    for (std::size_t scheme_end = view.find("://"); scheme_end != std::string_view::npos;
         scheme_end = view.find("://", std::max(done, scheme_end + 3))) {
        std::size_t host_begin = 0;
        std::size_t host_end = 0;
        find_host_part(view, scheme_end, "/?# \t\r\n`'\"<>()", host_begin, host_end);
        if (host_begin < done) continue;
        out += masked_copy(view.substr(done, host_begin - done), secrets);
        out.append(view.substr(host_begin, host_end - host_begin));
        done = host_end;
    }
    out += masked_copy(view.substr(done), secrets);
    message = std::move(out);
}

// "Basic <base64>" whose decoded credentials hold a secret: the encoded text
// never contains the secret itself, so it is replaced whole.
bool mask_basic_credentials(std::string& value, const SecretList& secrets) {
    const std::size_t space = value.find(' ');
    if (space == std::string::npos ||
        !text::equals_ignoring_ascii_case(std::string_view(value).substr(0, space), "basic")) {
        return false;
    }
    auto decoded = text::base64_decode(std::string_view(value).substr(space + 1));
    if (!decoded.ok() || !text::is_valid_utf8(*decoded) || !contains_any(*decoded, secrets)) return false;
    value = "Basic ";
    value += MASKED_VALUE;
    return true;
}

void mask_body(run::PreparedBody& body, const SecretList& secrets) {
    if (auto* bytes = std::get_if<run::BytesBody>(&body)) {
        // Binary content (an image) is left alone: replacing bytes inside it
        // would show a corrupted body rather than a masked one.
        if (text::is_valid_utf8(bytes->content)) mask_replace_all(bytes->content, secrets);
    } else if (auto* form = std::get_if<run::FormBody>(&body)) {
        for (auto& [key, value] : form->fields)
            mask_replace_all(value, secrets);
    } else if (auto* multipart = std::get_if<run::MultipartBody>(&body)) {
        for (run::MultipartField& field : multipart->fields) {
            if (auto* text_field = std::get_if<run::MultipartText>(&field)) {
                mask_replace_all(text_field->value, secrets);
            } else {
                mask_replace_all(std::get<run::MultipartFile>(field).src, secrets);
            }
        }
    }
}

// Hexadecimal digits after every "%" in lower case.
std::string with_lower_hex(std::string text) {
    for (std::size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i + 1)) {
        for (std::size_t j = i + 1; j < text.size() && j <= i + 2; ++j) {
            if (text[j] >= 'A' && text[j] <= 'F') text[j] = static_cast<char>(text[j] - 'A' + 'a');
        }
    }
    return text;
}

// The other texts a secret becomes on its way into a request: percent-encoded
// by each set the URL parser applies where the secret stands (path, query,
// user information, fragment), fully encoded as a script or a user writes it,
// and form-urlencoded as an API key in the query is; each with upper- and
// lower-case hexadecimal digits. Forms equal to the secret itself are left out.
void append_encoded_forms(const std::string& secret, std::vector<std::string>& out) {
    if (!text::is_valid_utf8(secret)) return;
    const std::size_t first = out.size();
    auto add = [&](std::string form) {
        if (form != secret && std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), form) == out.end())
            out.push_back(std::move(form));
    };
    using url::EncodeSet;
    for (EncodeSet set : {EncodeSet::C0Control, EncodeSet::Fragment, EncodeSet::Query, EncodeSet::SpecialQuery,
                          EncodeSet::Path, EncodeSet::Userinfo, EncodeSet::Component, EncodeSet::Form}) {
        std::string upper;
        url::append_percent_encoded(upper, secret, set);
        std::string lower = with_lower_hex(upper);
        add(std::move(upper));
        add(std::move(lower));
    }
}

}  // namespace

SecretList make_secret_list(std::vector<std::string> values) {
    std::erase_if(values, [](const std::string& v) { return v.empty(); });
    const std::size_t raw = values.size();
    for (std::size_t i = 0; i < raw; ++i)
        append_encoded_forms(std::string(values[i]), values);
    std::stable_sort(values.begin(), values.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

SecretList collect_secret_values(const variables::RunContext& context) {
    std::vector<std::string> values;
    auto take = [&](const std::vector<model::Variable>& list) {
        for (const model::Variable& v : list) {
            if (v.enabled && v.secret) values.push_back(v.value);
        }
    };
    take(context.globals);
    take(context.project.variables);
    if (context.environment) take(context.environment->variables);
    return make_secret_list(std::move(values));
}

void mask_replace_all(std::string& text, const SecretList& secrets) {
    for (const std::string& secret : secrets) {
        std::size_t hit = text.find(secret);
        if (secret.empty() || hit == std::string::npos) continue;
        std::string out;
        out.reserve(text.size());
        std::size_t done = 0;
        for (; hit != std::string::npos; hit = text.find(secret, done)) {
            out.append(text, done, hit - done);
            out += MASKED_VALUE;
            done = hit + secret.size();
        }
        out.append(text, done);
        text = std::move(out);
    }
}

void mask_secrets(run::RequestRun& run, const SecretList& secrets) {
    if (secrets.empty()) return;
    run::PreparedRequest& prepared = run.prepared;
    mask_url(prepared.url, secrets);
    for (auto& [name, value] : prepared.headers) {
        if (text::equals_ignoring_ascii_case(name, "authorization") && mask_basic_credentials(value, secrets))
            continue;
        mask_replace_all(value, secrets);
    }
    mask_body(prepared.body, secrets);
    // Failure texts repeat what was sent (an invalid URL, a script's thrown
    // message) and are shown, saved and synchronised like the request.
    for (std::optional<std::string>* message : {&run.error, &run.pre_script_error, &run.test_script_error}) {
        if (*message) mask_message(**message, secrets);
    }
}

}  // namespace quorvane::runner
