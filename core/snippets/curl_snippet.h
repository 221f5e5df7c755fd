#pragma once
// A request as one curl command for a POSIX shell: one argument a line,
// joined by backslash continuations, every free text in single quotes. A URL
// holding "[", "]", "{" or "}" is followed by "--globoff", before any other
// switch.

#include <string>
#include <string_view>

#include "core/snippets/snippet_request.h"

namespace quorvane::snippets {

// The text has no line break after its last argument. Never fails.
std::string curl_snippet(const SnippetRequest& request);

}  // namespace quorvane::snippets
