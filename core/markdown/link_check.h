#pragma once
// Which link and image destinations a rendered description may keep.

#include <string>
#include <string_view>

namespace quorvane::markdown {

inline constexpr std::string_view kRefusedDestination = "#";

// The destination unchanged when it is relative or its scheme is allowed
// (links: http, https, mailto; images: http, https), else "#". The scheme
// is read from a cleaned copy, so "Java Script:" or "java\tscript:" are
// seen for what a browser makes of them.
std::string_view sanitize_link_url(std::string_view destination, bool is_image);

// The destination without white space (Unicode White_Space) and control
// characters (U+0000 to U+001F, U+007F to U+009F).
std::string sanitize_url_text(std::string_view destination);

}  // namespace quorvane::markdown
