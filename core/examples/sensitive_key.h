#pragma once
// Which header names and JSON member names hold secrets.

#include <string_view>

namespace quorvane::examples {

// A whole known name ("authorization", "set-cookie", ...), a secret word
// anywhere inside ("token", "private", ...), or a last word such as the Key
// of apiKey or the SID of userSID. Keys are trimmed and ASCII lower-cased
// for the first two tests; the last word follows camel case and any
// character that is neither a letter nor a digit.
bool is_sensitive_key(std::string_view key);

}  // namespace quorvane::examples
