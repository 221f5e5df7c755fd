#pragma once
// A request as a short PHP script that sends it with the cURL extension and
// echoes the response or the cURL error.

#include <string>
#include <string_view>

#include "core/snippets/snippet_request.h"

namespace quorvane::snippets {

// Lines joined by line feeds, none after the last. Never fails.
std::string php_snippet(const SnippetRequest& request);

// A single-quoted PHP string: backslashes doubled first, then each single
// quote preceded by a backslash. Line breaks, "$" and NUL stand as they are,
// which a single-quoted literal keeps verbatim.
std::string php_string_literal(std::string_view text);

}  // namespace quorvane::snippets
