#pragma once
// A request as one curl command for a POSIX shell: one argument a line,
// joined by backslash continuations, every free text in single quotes.

#include <string>
#include <string_view>

#include "core/snippets/snippet_request.h"

namespace quorvane::snippets {

// The text has no line break after its last argument. Never fails.
std::string curl_snippet(const SnippetRequest& request);

// "'...'" with each inner single quote written as '\'' ; nothing else is
// escaped, so "$", "\" and line breaks reach curl as they stand.
std::string shell_quote(std::string_view text);

}  // namespace quorvane::snippets
