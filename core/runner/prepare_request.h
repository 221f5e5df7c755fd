#pragma once
// From a request as the pre-request scripts left it to the exact request the
// executor sends: variables substituted, rows filtered, the body built and
// authentication applied.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/model/auth.h"
#include "core/model/request_item.h"
#include "core/run/prepared_request.h"
#include "core/variables/dynamic_source.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::runner {

// The URL still holds "{{" after substitution, or the URL parser refuses
// it; or substitution passed its limit in some field of the request.
struct PrepareError {
    std::string url;     // after substitution, without an added "http://"
    std::string reason;  // "unresolved variable" or the URL parser's text
    // Set instead when substitution passed its limit: the limit's text,
    // which names the field (variables::substitution_limit_text).
    std::optional<std::string> limit;

    // "invalid URL `{url}`: {reason}", or the limit's text
    std::string text() const;
    friend bool operator==(const PrepareError&, const PrepareError&) = default;
};

// `auth` is the effective authentication found by inheritance; the request's
// own auth field is not consulted.
// The Content-Type a raw body of this language is sent with.
std::string_view raw_body_content_type(model::BodyLanguage language);

Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes);
Result<run::PreparedRequest, PrepareError> prepare_request(const model::RequestItem& request,
                                                           const model::Auth& auth,
                                                           const variables::VariableScopes& scopes,
                                                           variables::DynamicSource& source);

}  // namespace quorvane::runner
