#pragma once
// Text quoted the way failure messages show a found string: in double
// quotes, with backslash escapes for quotes, backslashes, \n, \r, \t and
// \0, and \u{..} (lower-case hex, no leading zeros) for the other control
// characters and DEL. Other bytes are copied as they are.

#include <string>
#include <string_view>

namespace quorvane::text {

std::string debug_quoted(std::string_view s);

}  // namespace quorvane::text
