/*
 * Takes a stored request from lookup to finished snippet text. The request and its inherited auth
 * are copied, substituted with scopes that lack the secret keys, and reduced to a SnippetRequest;
 * that model is checked for control characters and then handed to one writer. The order matters:
 * secret keys are collected before the scopes are built, substitution ends before rows are
 * filtered, and the auth joins the headers before the body does. Both failures, an unknown id and
 * an unsendable request, come back as a SnippetError.
 */
#include "core/snippets/snippet_preparation.h"

#include <utility>

#include "core/http/executor_error.h"
#include "core/http/header_check.h"
#include "core/model/item_tree.h"
#include "core/runner/pipeline.h"
#include "core/runner/prepare_request.h"
#include "core/runner/request_rows.h"
#include "core/runner/secret_masking.h"
#include "core/snippets/curl_snippet.h"
#include "core/snippets/php_snippet.h"
#include "core/text/form_urlencoded.h"
#include "core/text/unicode.h"
#include "core/variables/request_substitution.h"

namespace quorvane::snippets {
namespace {

// A disabled secret is passed over, so a plain variable with the same key in another scope still
// fills the placeholder.
void insert_secret_variable_keys(const std::vector<model::Variable>& list, WithheldKeys& keys) {
    for (const model::Variable& v : list)
        if (v.enabled && v.secret) keys.insert(v.key);
}

// Filters by key and not by the variable's own secret flag: a plain variable sharing its key with
// a secret one is left out too. insert_or_assign lets the later of two equal keys win, so k=1
// followed by k=2 gives 2.
variables::VariableMap scope_map(const std::vector<model::Variable>& list, const WithheldKeys& withheld) {
    variables::VariableMap map;
    for (const model::Variable& v : list) {
        if (v.enabled && !withheld.contains(v.key)) map.insert_or_assign(v.key, v.value);
    }
    return map;
}

// Every text of the request and its auth, under the one allowance of a
// request: what the snippet shows is what would be sent.
class Substituter {
  public:
    // One RequestSubstitution serves every call on this object, which is what makes the allowance
    // common to the request and its auth; a second Substituter would start a new count.
    Substituter(const variables::VariableScopes& scopes, variables::DynamicSource& source)
        : sub_(scopes, source) {}

    // A disabled row never reaches the snippet: it is not substituted, so
    // that it spends none of the allowance.
    void rows(std::vector<model::KeyValue>& rows, variables::RequestField (*field)(std::string_view)) {
        for (model::KeyValue& row : rows) {
            if (!row.enabled) continue;
            // A copy, because row.key is overwritten on the next line while the value's field must
            // still be named by the key as typed. For "X-{{n}}" both calls get the field of
            // "X-{{n}}", not of "X-N".
            const std::string written = row.key;
            row.key = sub_(written, field(written));
            row.value = sub_(row.value, field(written));
        }
    }

    // Edits the given request in place, so callers pass a copy. The method is not substituted:
    // "{{m}}" stays as typed even when m has a value.
    void request(model::RequestItem& request) {
        // Trimmed before substitution, so blanks typed around the URL go but those inside a
        // variable's value stay: " {{u}} " with u = " x " gives " x ".
        request.url = sub_(text::trim_unicode_whitespace(request.url), variables::kUrlField);
        rows(request.headers, variables::header_field);
        std::visit(
            [&](auto& body) {
                using B = std::decay_t<decltype(body)>;
                if constexpr (std::is_same_v<B, model::Body::Raw>) {
                    body.content = sub_(body.content, variables::kBodyField);
                } else if constexpr (std::is_same_v<B, model::Body::UrlEncoded> ||
                                     std::is_same_v<B, model::Body::FormData>) {
                    // a file row's path is the user's file: never substituted
                    rows(body.fields, variables::form_field);
                }
            },
            request.body.variant);
    }

    // Edits the auth in place; it should be the effective one, already resolved from the folders.
    // An alternative without a branch here is left as it is.
    void auth(model::Auth& auth) {
        std::visit(
            [&](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, model::Auth::Bearer>) {
                    a.token = sub_(a.token, variables::kBearerTokenField);
                } else if constexpr (std::is_same_v<A, model::Auth::Basic>) {
                    a.username = sub_(a.username, variables::kBasicUsernameField);
                    a.password = sub_(a.password, variables::kBasicPasswordField);
                } else if constexpr (std::is_same_v<A, model::Auth::ApiKey>) {
                    a.key = sub_(a.key, variables::kApiKeyField);
                    a.value = sub_(a.value, variables::kApiKeyValueField);
                }
            },
            auth.variant);
    }

    // Lets the caller ask, once request and auth are both done, whether the limit stopped the
    // substitution.
    const variables::RequestSubstitution& substitution() const { return sub_; }

  private:
    variables::RequestSubstitution sub_;
};

// The matcher decides what counts as the same name, so case rules live there and not in this loop.
bool has_header(const std::vector<TextPair>& headers, bool (*matches)(std::string_view)) {
    for (const auto& [name, value] : headers)
        if (matches(name)) return true;
    return false;
}

// The parts the auth adds: a header (bearer, apiKey in a header), the basic
// credentials, or a query pair. An Authorization row of the user's own wins
// over bearer and basic; an API key is the service's own scheme and is added
// beside it.
struct AuthParts {
    std::optional<TextPair> basic;
    std::optional<TextPair> query;
};

AuthParts apply_auth(const model::Auth& auth, std::vector<TextPair>& headers) {
    AuthParts parts;
    // Read before anything is appended, so it speaks of the user's own rows only. Disabled rows
    // are already gone by now and do not suppress the auth.
    const bool has_authorization = has_header(headers, model::is_authorization_name);
    if (const auto* bearer = std::get_if<model::Auth::Bearer>(&auth.variant)) {
        // An empty token still adds the header, as "Bearer " with nothing after it.
        if (!has_authorization) headers.emplace_back("Authorization", "Bearer " + bearer->token);
    } else if (const auto* basic = std::get_if<model::Auth::Basic>(&auth.variant)) {
        if (!has_authorization) parts.basic = TextPair{basic->username, basic->password};
    } else if (const auto* api_key = std::get_if<model::Auth::ApiKey>(&auth.variant)) {
        // Without a name there is neither a header nor a query pair to write, so the value is
        // dropped as well.
        if (api_key->key.empty()) return parts;
        if (api_key->location == model::ApiKeyLocation::query) {
            parts.query = TextPair{api_key->key, api_key->value};
        } else {
            headers.emplace_back(api_key->key, api_key->value);
        }
    }
    return parts;
}

// Appends "key=value" to the query, before any fragment. Only the first "#"
// and the first "?" before it count, as a browser reads them.
std::string with_query_pair(std::string_view url, const TextPair& pair) {
    // When there is no "#", find returns npos and substr(0, npos) takes the whole URL; the same
    // holds for the "?" below. For "h/p?a=1#top" the path is "h/p", the query "a=1", and the pair
    // k, "a b" gives "h/p?a=1&k=a+b#top".
    const std::size_t hash = url.find('#');
    const std::string_view base = url.substr(0, hash);
    const std::size_t question = base.find('?');
    const std::string_view path = base.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : base.substr(question + 1);

    std::string out(path);
    out.push_back('?');
    // An empty query gets no "&", so "h/p?" becomes "h/p?k=v" and not "h/p?&k=v".
    if (!query.empty()) out.append(query).push_back('&');
    out += urlencode_keep_placeholders(pair.first);
    out.push_back('=');
    out += urlencode_keep_placeholders(pair.second);
    if (hash != std::string_view::npos) out.append(url.substr(hash));
    return out;
}

// Besides returning the body it may append to the headers, so it must see the complete list, auth
// header included.
SnippetBody snippet_body(const model::Body& body, std::vector<TextPair>& headers) {
    return std::visit(
        [&](const auto& b) -> SnippetBody {
            using B = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<B, model::Body::None>) {
                return {SnippetBody::None{}};
            } else if constexpr (std::is_same_v<B, model::Body::Raw>) {
                // A Content-Type of the user's own, in any case, is kept and stays the only one;
                // the body's language matters only without it.
                if (!has_header(headers, http::is_content_type_name))
                    headers.emplace_back("Content-Type",
                                         std::string(runner::raw_body_content_type(b.language)));
                return {SnippetBody::Raw{b.content}};
            } else if constexpr (std::is_same_v<B, model::Body::UrlEncoded>) {
                return {SnippetBody::UrlEncoded{runner::counted_pairs(b.fields)}};
            } else {
                return {SnippetBody::Multipart{runner::form_data_fields(b.fields)}};
            }
        },
        body.variant);
}

}  // namespace

// The union over all three lists: a key that is secret in one scope is withheld from every scope.
WithheldKeys collect_secret_variable_keys(const variables::RunContext& context) {
    WithheldKeys keys;
    insert_secret_variable_keys(context.globals, keys);
    insert_secret_variable_keys(context.project.variables, keys);
    if (context.environment) insert_secret_variable_keys(context.environment->variables, keys);
    return keys;
}

variables::VariableScopes snippet_scopes(const variables::RunContext& context, const WithheldKeys& withheld) {
    variables::VariableScopes scopes;
    scopes.globals = scope_map(context.globals, withheld);
    scopes.project = scope_map(context.project.variables, withheld);
    // Without an environment this scope stays empty, and lookups fall to the project and the
    // globals.
    if (context.environment) scopes.environment = scope_map(context.environment->variables, withheld);
    return scopes;
}

// Each round finds the earliest span to keep, encodes the text before it, copies the span and goes
// on behind it. In "a {{b}} c" the span runs from 2 to 7, which gives "a+", "{{b}}" and then "+c".
std::string urlencode_keep_placeholders(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (true) {
        std::size_t span_start = std::string_view::npos;
        std::size_t span_end = 0;
        // Looking at the first "{{" is enough: if no "}}" follows it, none follows a later one
        // either, and the braces are encoded like other text.
        if (const std::size_t open = text.find("{{"); open != std::string_view::npos) {
            if (const std::size_t close = text.find("}}", open + 2); close != std::string_view::npos) {
                span_start = open;
                span_end = close + 2;
            }
        }
        // A missing mask is npos, which is never less than span_start. A mask inside a placeholder
        // starts after the braces, so the placeholder wins and is copied whole.
        if (const std::size_t mask = text.find(runner::MASKED_VALUE); mask < span_start) {
            span_start = mask;
            span_end = mask + runner::MASKED_VALUE.size();
        }
        if (span_start == std::string_view::npos) break;
        text::append_form_component(out, text.substr(0, span_start));
        out.append(text.substr(span_start, span_end - span_start));
        text = text.substr(span_end);
    }
    text::append_form_component(out, text);
    return out;
}

// Rows are filtered after substitution, so one whose key turns out blank is dropped. The emitted
// order is the user's rows, the auth header, then the Content-Type.
SnippetRequest build_snippet_request(const model::RequestItem& request, const model::Auth& auth,
                                     bool verify_tls) {
    SnippetRequest out;
    out.method = request.method;
    out.headers = runner::counted_pairs(request.headers);
    const AuthParts auth_parts = apply_auth(auth, out.headers);
    out.basic = auth_parts.basic;
    out.url = auth_parts.query ? with_query_pair(request.url, *auth_parts.query) : request.url;
    out.body = snippet_body(request.body, out.headers);
    out.verify_tls = verify_tls;
    return out;
}

Result<SnippetRequest, SnippetError> prepare_snippet_request(const variables::RunContext& context,
                                                             const text::Uuid& request_id,
                                                             variables::DynamicSource& source) {
    const auto found = model::find_request_with_folders(context.project, request_id);
    if (!found) return fail(SnippetError::request_not_found(request_id));

    model::Auth auth = runner::inherited_setting(context.project, found->folders, *found->request).auth;
    const variables::VariableScopes scopes = snippet_scopes(context, collect_secret_variable_keys(context));
    Substituter sub(scopes, source);
    // A copy, since the context is const and substitution writes into the request.
    model::RequestItem request = *found->request;
    sub.request(request);
    sub.auth(auth);
    // Checked after both passes, because the auth can use up what the request left of the
    // allowance. Nothing is built from a half-substituted request.
    if (sub.substitution().stopped()) return fail(SnippetError::unsendable(sub.substitution().limit_text()));
    return build_snippet_request(request, auth,
                                 runner::verify_certificates(request.tls_verification, context.environment));
}

// Reports the first problem found: the method, then each header in order, its name before its
// value. A name is quoted in a message only after it has passed the check itself.
std::optional<std::string> unsendable_reason(const SnippetRequest& request) {
    const std::string method = text::to_upper_ascii(request.method);
    if (!http::is_valid_header_value(method)) return http::ExecutorError::invalid_method(method).text();
    for (const auto& [name, value] : request.headers) {
        if (!http::is_valid_header_value(name)) return http::invalid_header_name_text();
        if (!http::is_valid_header_value(value)) return http::invalid_header_value_text(name);
    }
    return std::nullopt;
}

// The check runs on the finished model and before the writer is chosen, so it covers substituted
// values and the auth header alike, in both languages.
Result<std::string, SnippetError> generate_snippet(const variables::RunContext& context,
                                                   const text::Uuid& request_id, SnippetLanguage language,
                                                   variables::DynamicSource& source) {
    const SnippetRequest model = QV_TRY(prepare_snippet_request(context, request_id, source));
    if (std::optional<std::string> reason = unsendable_reason(model))
        return fail(SnippetError::unsendable(std::move(*reason)));
    // Everything other than curl goes to the PHP writer, so a further language needs a branch of
    // its own here.
    return language == SnippetLanguage::curl ? curl_snippet(model) : php_snippet(model);
}

// Uses the system's source for dynamic placeholders, so two calls may differ where a request holds
// one; pass a source to get repeatable text.
Result<std::string, SnippetError> generate_snippet(const variables::RunContext& context,
                                                   const text::Uuid& request_id, SnippetLanguage language) {
    return generate_snippet(context, request_id, language, variables::system_dynamic_source());
}

}  // namespace quorvane::snippets
