#pragma once
// Masking the values of a saved response: header values by their name or
// their authorisation scheme, JSON body members by their key.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/model/key_value.h"
#include "core/run/prepared_request.h"

namespace quorvane::examples {

// Six U+2022 BULLET characters (18 bytes).
inline constexpr std::string_view MASKED_VALUE = "\u2022\u2022\u2022\u2022\u2022\u2022";

// The value unchanged when, with its "{{...}}" placeholders removed and
// trimmed, nothing is left or only a bare "basic", "token" or "bearer";
// MASKED_VALUE otherwise.
std::string mask_value(std::string_view value);

struct AuthScheme {
    std::string scheme;       // as written
    std::string credentials;  // leading white space removed
    friend bool operator==(const AuthScheme&, const AuthScheme&) = default;
};

// "Basic", "Token", "Bearer" or "Digest" (any case) and what follows the
// first white space, in the trimmed value; nothing for any other value.
std::optional<AuthScheme> split_auth_scheme(std::string_view value);

// "{scheme} {masked credentials}" for a value with a scheme, whatever the
// name; the masked value under a sensitive name; else the value unchanged.
std::string mask_header_value(std::string_view name, std::string_view value);

// One enabled text row per header, in response order, values masked.
std::vector<model::KeyValue> mask_response_headers(const run::HeaderList& headers);

// The path of a member or element: its key or index alone at the top level,
// else the parent's path, ".", and the key or index (keys unescaped).
std::string child_path(const std::string& parent, std::string_view child);

// Depth first, members in key order: the value of a sensitive key that is
// not null becomes the string MASKED_VALUE (and is not visited further) and
// its path ("user.token", "items.0.secret") is appended to `masked_paths`.
void mask_json_value(json::Value& value, const std::string& path, std::vector<std::string>& masked_paths);

struct MaskedBody {
    std::string text;
    std::vector<std::string> masked_paths;
};

// A body that parses as JSON comes back masked and compact, keys sorted
// (even when nothing was masked). A body that does not, but opens with "{"
// or "[", has its members masked where they stand (mask_json_tokens). A
// prefix of json_prefix_length is kept as received and the rest read so. A
// body whose Content-Type is JSON (application/json, or a +json type) has
// the text from its first "{" or "[" masked where it stands; one whose
// Content-Type is application/x-www-form-urlencoded has its pairs masked
// (mask_form_body). Any other text comes back unchanged with no paths.
MaskedBody mask_json_body(std::string_view body, std::string_view content_type = {});

}  // namespace quorvane::examples
