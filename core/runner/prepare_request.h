#pragma once
// From a request as the pre-request scripts left it to the exact request the
// executor sends: variables substituted, rows filtered, the body built and
// authentication applied.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/model/auth.h"
#include "core/model/request_item.h"
#include "core/run/prepared_request.h"
#include "core/variables/dynamic_source.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::runner {

// Only the URL can fail: it still holds "{{" after substitution, or the URL
// parser refuses it.
struct PrepareError {
    std::string url;     // after substitution, without an added "http://"
    std::string reason;  // "unresolved variable" or the URL parser's text

    // "invalid URL `{url}`: {reason}"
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
