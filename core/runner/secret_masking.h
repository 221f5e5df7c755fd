#pragma once
// Secret values out of what the user sees: after a request has run, every
// occurrence of a secret variable's value in its record reads MASKED_VALUE,
// since the record is shown, saved into examples and sent to the server.

#include <string>
#include <string_view>
#include <vector>

#include "core/run/request_run.h"
#include "core/variables/run_context.h"

namespace quorvane::runner {

// Six U+2022 BULLET characters.
inline constexpr std::string_view MASKED_VALUE = "\u2022\u2022\u2022\u2022\u2022\u2022";

// Longest first (stable), neighbouring duplicates removed; see
// collect_secret_values for the list of a run.
using SecretList = std::vector<std::string>;

// Sorts and de-duplicates raw secret values (empty ones dropped), each with
// its percent-encoded and form-urlencoded forms (both cases of hexadecimal
// digits), into a list that the maskers below take: a secret reads masked
// in whichever form it reached the URL or body.
SecretList make_secret_list(std::vector<std::string> values);

// The values of the enabled secret variables of the globals, the project and
// the environment, as loaded: values that scripts set later are not secrets.
SecretList collect_secret_values(const variables::RunContext& context);

// Replaces every occurrence of each secret, in list order, by MASKED_VALUE.
// A text without any secret is left untouched (no copy is made).
void mask_replace_all(std::string& text, const SecretList& secrets);

// Masks the prepared request (the URL except its host and port, header
// values, body texts and file paths) and the run's error texts. Header names,
// form and multipart keys, the method and the response stay as they are.
void mask_secrets(run::RequestRun& run, const SecretList& secrets);

}  // namespace quorvane::runner
