#pragma once
// What may stand in a request line and header, and the capture of response
// headers.

#include <string>
#include <string_view>

#include "core/run/prepared_request.h"

namespace quorvane::http {

// One or more token characters (methods and header names).
bool is_token(std::string_view text);

// No control character other than horizontal tab, and no DEL: the engine
// would put a CR or LF on the wire as it stands, letting a value smuggle
// headers or a second request.
bool is_valid_header_value(std::string_view value);

// How the executor names a row it will not put on the wire, at the end of
// its error: "invalid HTTP header name", "invalid HTTP header value for
// `{name}`". Whatever else refuses such a row says it in the same words.
std::string invalid_header_name_text();
std::string invalid_header_value_text(std::string_view name);

// Exactly "content-type" in any ASCII case; no trimming.
bool is_content_type_name(std::string_view name);

// A response header as captured: the name and the value, each decoded as
// UTF-8 with every invalid sequence replaced by U+FFFD, so that whatever a
// server sends, the captured response is text (written into JSON answers).
run::HeaderPair header_pair(std::string_view name_bytes, std::string_view value_bytes);

}  // namespace quorvane::http
