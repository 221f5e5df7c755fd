#include "core/runner/prepare_request.h"

#include <optional>
#include <utility>

#include "core/runner/request_rows.h"
#include "core/text/base64.h"
#include "core/text/unicode.h"
#include "core/url/url.h"
#include "core/variables/substitute.h"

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
    return "application/javascript";
}

namespace {

constexpr std::string_view kUnresolved = "unresolved variable";

class Preparer {
  public:
    Preparer(const variables::VariableScopes& scopes, variables::DynamicSource& source)
        : scopes_(scopes), source_(source) {}

    std::string sub(std::string_view text) const {
        return variables::substitute_variables(text, scopes_, variables::kSubstitutionDepth, source_);
    }

    Result<url::Url, PrepareError> url(std::string_view raw) const {
        std::string resolved = sub(text::trim_unicode_whitespace(raw));
        // A placeholder left in the URL would otherwise be sent
        // percent-encoded to whatever host the rest of the text names.
        if (resolved.find("{{") != std::string::npos)
            return fail(PrepareError{resolved, std::string(kUnresolved)});
        auto parsed = resolved.find("://") != std::string::npos ? url::parse_url(resolved)
                                                                : url::parse_url("http://" + resolved);
        if (!parsed.ok())
            return fail(PrepareError{resolved, std::string(url::url_error_text(parsed.error()))});
        return std::move(parsed).value();
    }

    run::HeaderList pairs(const std::vector<model::KeyValue>& rows) const {
        run::HeaderList out;
        for (const model::KeyValue& row : rows) {
            if (is_counted_row(row)) out.emplace_back(sub(row.key), sub(row.value));
        }
        return out;
    }

    run::PreparedBody body(const model::Body& body) const {
        return std::visit(
            [&](const auto& b) -> run::PreparedBody {
                using B = std::decay_t<decltype(b)>;
                if constexpr (std::is_same_v<B, model::Body::None>) {
                    return run::NoneBody{};
                } else if constexpr (std::is_same_v<B, model::Body::Raw>) {
                    return run::BytesBody{sub(b.content), std::string(raw_body_content_type(b.language))};
                } else if constexpr (std::is_same_v<B, model::Body::UrlEncoded>) {
                    return run::FormBody{pairs(b.fields)};
                } else {
                    run::MultipartBody out;
                    for (const model::KeyValue& row : b.fields) {
                        if (!is_counted_row(row)) continue;
                        // The path is the user's chosen file: never substituted.
                        if (row.kind == model::FormFieldKind::file) {
                            out.fields.emplace_back(run::MultipartFile{sub(row.key), row.src});
                        } else {
                            out.fields.emplace_back(run::MultipartText{sub(row.key), sub(row.value)});
                        }
                    }
                    return out;
                }
            },
            body.variant);
    }

    // Applies the effective auth: a header appended to `headers`, or a pair
    // appended to the URL's query.
    void auth(const model::Auth& auth, run::HeaderList& headers, url::Url& target) const {
        bool has_authorization = false;
        for (const auto& [name, value] : headers)
            has_authorization |= model::is_authorization_name(name);

        if (const auto* bearer = std::get_if<model::Auth::Bearer>(&auth.variant)) {
            if (!has_authorization) headers.emplace_back("Authorization", "Bearer " + sub(bearer->token));
        } else if (const auto* basic = std::get_if<model::Auth::Basic>(&auth.variant)) {
            if (!has_authorization) {
                headers.emplace_back(
                    "Authorization",
                    "Basic " + text::base64_encode(sub(basic->username) + ":" + sub(basic->password)));
            }
        } else if (const auto* api_key = std::get_if<model::Auth::ApiKey>(&auth.variant)) {
            std::string key = sub(api_key->key);
            if (key.empty()) return;
            std::string value = sub(api_key->value);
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
    const variables::VariableScopes& scopes_;
    variables::DynamicSource& source_;
};

std::string prepared_method(std::string_view method) {
    const std::string_view trimmed = text::trim_unicode_whitespace(method);
    return trimmed.empty() ? std::string("GET") : text::to_upper_unicode(trimmed);
}

}  // namespace

std::string PrepareError::text() const {
    return "invalid URL `" + url + "`: " + reason;
}

Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes,
                                                           variables::DynamicSource& source) {
    const Preparer preparer(scopes, source);
    run::PreparedRequest prepared;
    prepared.method = prepared_method(request.method);
    url::Url target = QV_TRY(preparer.url(request.url));
    prepared.headers = preparer.pairs(request.headers);
    prepared.body = preparer.body(request.body);
    const std::size_t rows = prepared.headers.size();
    preparer.auth(auth, prepared.headers, target);
    if (prepared.headers.size() > rows) prepared.auth_header = rows;
    prepared.url = target.href();
    return prepared;
}

Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes) {
    return prepare_request(request, auth, scopes, variables::system_dynamic_source());
}

}  // namespace quorvane::runner
