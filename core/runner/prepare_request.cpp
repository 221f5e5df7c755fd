/*
 * Turns a request item and an authentication setting into the request the executor sends. One
 * Preparer puts the URL, header rows, body and authentication through the same substitution, so
 * its limit holds for the request as a whole. The URL comes first, as it can fail on its own;
 * authentication comes last, because it looks at the finished headers and may add to them or to
 * the URL's query. After the limit is passed, work may go on with empty texts, but the result is
 * thrown away for the limit error.
 */
#include "core/runner/prepare_request.h"

#include <optional>
#include <utility>

#include "core/runner/request_rows.h"
#include "core/text/base64.h"
#include "core/text/unicode.h"
#include "core/url/url.h"
#include "core/variables/request_substitution.h"

namespace quorvane::runner {

std::string_view raw_body_content_type(model::BodyLanguage language) {
    switch (language) {
        case model::BodyLanguage::json:
            return "application/json";
        case model::BodyLanguage::text:
            return "text/plain";
        case model::BodyLanguage::xml:
            return "application/xml";
        case model::BodyLanguage::html:
            return "text/html";
        case model::BodyLanguage::javascript:
            break;
    }
    // Reached for javascript; standing after the switch, it also gives the function a value on
    // every path.
    return "application/javascript";
}

namespace {

constexpr std::string_view kUnresolved = "unresolved variable";

class Preparer {
  public:
    Preparer(const variables::VariableScopes& scopes, variables::DynamicSource& source)
        : sub_(scopes, source) {}

    // Once substitution has passed its limit the texts come back empty, and
    // prepare_request answers with the limit instead of what they made.
    bool stopped() const { return sub_.stopped(); }
    PrepareError limit_error() const { return PrepareError{{}, {}, sub_.limit_text()}; }

    Result<url::Url, PrepareError> url(std::string_view raw) {
        // Blanks are trimmed from the text as stored, before substitution; those that a variable's
        // value brings in are left for the URL parser.
        std::string resolved = sub_(text::trim_unicode_whitespace(raw), variables::kUrlField);
        // Asked before anything else: the text is empty once the limit has passed and would be
        // reported as an invalid URL.
        if (stopped()) return fail(limit_error());
        // A placeholder left in the URL would otherwise be sent
        // percent-encoded to whatever host the rest of the text names.
        if (resolved.find("{{") != std::string::npos)
            return fail(PrepareError{resolved, std::string(kUnresolved), std::nullopt});
        auto parsed = resolved.find("://") != std::string::npos ? url::parse_url(resolved)
                                                                : url::parse_url("http://" + resolved);
        if (!parsed.ok())
            return fail(
                PrepareError{resolved, std::string(url::url_error_text(parsed.error())), std::nullopt});
        return std::move(parsed).value();
    }

    // Keeps the order of the rows and any repeated keys. `field` makes the field for the
    // substitution from the key as stored, before its own placeholders are replaced.
    run::HeaderList pairs(const std::vector<model::KeyValue>& rows,
                          variables::RequestField (*field)(std::string_view)) {
        run::HeaderList out;
        for (const model::KeyValue& row : rows) {
            if (is_counted_row(row))
                out.emplace_back(sub_(row.key, field(row.key)), sub_(row.value, field(row.key)));
        }
        return out;
    }

    run::PreparedBody body(const model::Body& body) {
        return std::visit(
            [&](const auto& b) -> run::PreparedBody {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, model::Body::None>) {
                    return run::NoneBody{};
                } else if constexpr (std::is_same_v<B, model::Body::Raw>) {
                    // The content type comes from the language alone, so a raw body has one even
                    // if the user set no such header.
                    return run::BytesBody{sub_(b.content, variables::kBodyField),
                                          std::string(raw_body_content_type(b.language))};
                } else if constexpr (std::is_same_v<B, model::Body::UrlEncoded>) {
                    // Pairs are substituted but not form-encoded here.
                    return run::FormBody{pairs(b.fields, variables::form_field)};
                } else {
                    run::MultipartBody out;
                    for (const model::KeyValue& row : b.fields) {
                        if (!is_counted_row(row)) continue;
                        const variables::RequestField field = variables::form_field(row.key);
                        // The path is the user's chosen file: never substituted.
                        if (row.kind == model::FormFieldKind::file) {
                            out.fields.emplace_back(run::MultipartFile{sub_(row.key, field), row.src});
                        } else {
                            out.fields.emplace_back(
                                run::MultipartText{sub_(row.key, field), sub_(row.value, field)});
                        }
                    }
                    return out;
                }
            },
            body.variant);
    }

    // Applies the effective auth: a header appended to `headers`, or a pair
    // appended to the URL's query.
    void auth(const model::Auth& auth, run::HeaderList& headers, url::Url& target) {
        // Looks at header names after substitution, so a row whose key is a variable that yields
        // Authorization counts too. The headers must therefore be complete before this is called.
        bool has_authorization = false;
        for (const auto& [name, value] : headers)
            has_authorization |= model::is_authorization_name(name);

        if (const auto* bearer = std::get_if<model::Auth::Bearer>(&auth.variant)) {
            // The user's own Authorization header wins, for Bearer as for Basic. The token is then
            // not substituted either, so it cannot run into the limit.
            if (!has_authorization)
                headers.emplace_back("Authorization",
                                     "Bearer " + sub_(bearer->token, variables::kBearerTokenField));
        } else if (const auto* basic = std::get_if<model::Auth::Basic>(&auth.variant)) {
            if (!has_authorization) {
                // Both parts are substituted before encoding, since Base64 would hide their
                // placeholders. User usr with password pw is joined as "usr:pw" and sent as "Basic
                // dXNyOnB3".
                std::string credentials = sub_(basic->username, variables::kBasicUsernameField);
                credentials += ':';
                credentials += sub_(basic->password, variables::kBasicPasswordField);
                headers.emplace_back("Authorization", "Basic " + text::base64_encode(credentials));
            }
        } else if (const auto* api_key = std::get_if<model::Auth::ApiKey>(&auth.variant)) {
            std::string key = sub_(api_key->key, variables::kApiKeyField);
            // A key that is empty after substitution adds neither header nor query pair, and its
            // value is not looked at.
            if (key.empty()) return;
            std::string value = sub_(api_key->value, variables::kApiKeyValueField);
            // An API key header is the service's own scheme, sent beside any
            // Authorization header the user set.
            if (api_key->location == model::ApiKeyLocation::header) {
                headers.emplace_back(std::move(key), std::move(value));
            } else {
                target.append_query_pair(key, value);
            }
        }
    }

  private:
    variables::RequestSubstitution sub_;
};

// " post " becomes "POST", and a blank method becomes "GET".
std::string prepared_method(std::string_view method) {
    const std::string_view trimmed = text::trim_unicode_whitespace(method);
    return trimmed.empty() ? std::string("GET") : text::to_upper_unicode(trimmed);
}

}  // namespace

std::string PrepareError::text() const {
    // The limit comes first: `url` and `reason` are empty when it is set.
    if (limit) return *limit;
    return "invalid URL `" + url + "`: " + reason;
}

Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes,
                                                           variables::DynamicSource& source) {
    Preparer preparer(scopes, source);
    run::PreparedRequest prepared;
    prepared.method = prepared_method(request.method);
    // Returns at once with the error if the URL cannot be used, before headers, body or
    // authentication are touched.
    url::Url target = QV_TRY(preparer.url(request.url));
    prepared.headers = preparer.pairs(request.headers, variables::header_field);
    prepared.body = preparer.body(request.body);
    // The number of headers before authentication is also the index an added one will get: after 2
    // rows, a bearer header lands at index 2.
    const std::size_t rows = prepared.headers.size();
    preparer.auth(auth, prepared.headers, target);
    // Covers headers, body and authentication together; the URL made its own check.
    if (preparer.stopped()) return fail(preparer.limit_error());
    // Stays unset when authentication went into the query, was skipped or did not apply.
    if (prepared.headers.size() > rows) prepared.auth_header = rows;
    // Written out only now, because an API key may have been appended to the query.
    prepared.url = target.href();
    return prepared;
}

Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes) {
    return prepare_request(request, auth, scopes, variables::system_dynamic_source());
}

}  // namespace quorvane::runner
