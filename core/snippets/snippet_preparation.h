#pragma once
// What a snippet may show of a request, and the request turned into the
// snippet model: variables substituted except the secret ones, inherited
// authentication resolved, rows that do not count dropped, a Content-Type
// for raw bodies, and the TLS setting reduced to one flag. No script runs
// and nothing is sent.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/model/auth.h"
#include "core/model/key_value.h"
#include "core/model/request_item.h"
#include "core/model/variable.h"
#include "core/snippets/snippet_error.h"
#include "core/snippets/snippet_request.h"
#include "core/text/uuid.h"
#include "core/variables/dynamic_source.h"
#include "core/variables/run_context.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::snippets {

// The text of the request with `request_id` in `language`. Fails when the
// project holds no such request, or when the request is unsendable (below).
// The context's variables carry their current values already.
Result<std::string, SnippetError> generate_snippet(const variables::RunContext& context,
                                                   const text::Uuid& request_id, SnippetLanguage language);
Result<std::string, SnippetError> generate_snippet(const variables::RunContext& context,
                                                   const text::Uuid& request_id, SnippetLanguage language,
                                                   variables::DynamicSource& source);

// Why the model must not be written, or none. curl and PHP's cURL put the
// method and the headers on the wire as they stand, where a line break ends
// the header and a blank line starts a second request that the snippet
// never showed. So a method, header name or header value (the auth's header
// included) holding what the executor refuses in a header value — a control
// character other than a tab, or DEL — is refused here too, in the
// executor's words: "invalid HTTP method `{}`" (the method as the writers
// write it), "invalid HTTP header name", "invalid HTTP header value for
// `{}`". Anything else stands as typed, as the writers quote it.
std::optional<std::string> unsendable_reason(const SnippetRequest& request);

// The model of that request, before a writer turns it into text. Fails when
// the project holds no such request, or (Unsendable) when its variables
// insert more than the limit of substitution.
Result<SnippetRequest, SnippetError> prepare_snippet_request(const variables::RunContext& context,
                                                             const text::Uuid& request_id,
                                                             variables::DynamicSource& source);

// Keys that must stay "{{key}}" in a snippet: those of every enabled secret
// variable of the globals, the project and the environment. Compared byte
// for byte.
using WithheldKeys = std::set<std::string, std::less<>>;
WithheldKeys collect_secret_variable_keys(const variables::RunContext& context);

// globals, project and environment from the enabled variables whose key is
// not withheld, whatever their own flags; a withheld key has no value in any
// scope, so no other scope can fill its placeholder.
variables::VariableScopes snippet_scopes(const variables::RunContext& context, const WithheldKeys& withheld);

// The request after substitution and its effective auth (also substituted)
// as the model the writers take.
SnippetRequest build_snippet_request(const model::RequestItem& request, const model::Auth& auth,
                                     bool verify_tls);

// Form-urlencoded, except that each "{{...}}" span and each mask stand as
// they are: a placeholder left for the user to fill keeps its braces.
std::string urlencode_keep_placeholders(std::string_view text);

}  // namespace quorvane::snippets
