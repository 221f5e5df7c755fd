#pragma once
// The quoting both writers build their literals from.

#include <string>
#include <string_view>

namespace quorvane::snippets {

// "'...'" with each inner single quote written as '\'' ; nothing else is
// escaped, so "$", "\" and line breaks reach the program as they stand.
std::string shell_quote(std::string_view text);

// The text between two `quote` characters, each backslash and each `quote`
// inside preceded by a backslash: curl's quoted file names and PHP's
// single-quoted strings read exactly this back.
std::string backslash_quoted(std::string_view text, char quote);

}  // namespace quorvane::snippets
