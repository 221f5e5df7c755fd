#pragma once
// The substitutions of one request's texts (its URL, headers, body, form
// rows and authentication) under one allowance, so that many fields cannot
// each come near the limit: once a text takes the request past it, that
// text and every later one come back empty, and the field where it was
// passed is kept for the error.

#include <optional>
#include <string>
#include <string_view>

#include "core/variables/dynamic_source.h"
#include "core/variables/substitute.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::variables {

// Where in the request a text stands: "the URL", or a row's kind with its
// key as written ("the header `Accept`"), never a substituted text.
struct RequestField {
    std::string_view what;
    std::optional<std::string_view> key;

    std::string text() const;
};

inline constexpr RequestField kUrlField{"the URL", std::nullopt};
inline constexpr RequestField kBodyField{"the body", std::nullopt};
inline constexpr RequestField kBearerTokenField{"the bearer token", std::nullopt};
inline constexpr RequestField kBasicUsernameField{"the basic auth username", std::nullopt};
inline constexpr RequestField kBasicPasswordField{"the basic auth password", std::nullopt};
inline constexpr RequestField kApiKeyField{"the API key", std::nullopt};
inline constexpr RequestField kApiKeyValueField{"the API key value", std::nullopt};
inline RequestField header_field(std::string_view key) {
    return {"the header", key};
}
inline RequestField form_field(std::string_view key) {
    return {"the form field", key};
}

class RequestSubstitution {
  public:
    RequestSubstitution(const VariableScopes& scopes, DynamicSource& source)
        : scopes_(scopes), source_(source) {}

    // `text` substituted at the callers' depth; empty once the allowance is
    // spent, here or in an earlier field.
    std::string operator()(std::string_view text, const RequestField& field);

    bool stopped() const { return stopped_at_.has_value(); }
    // substitution_limit_text of the field where the allowance ran out;
    // only when stopped().
    std::string limit_text() const;

  private:
    const VariableScopes& scopes_;
    DynamicSource& source_;
    SubstitutionAllowance allowance_;
    std::optional<std::string> stopped_at_;
};

}  // namespace quorvane::variables
