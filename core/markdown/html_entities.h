#pragma once
// Character references (&amp; &#9; &#x1F600;) as Markdown text and link
// destinations carry them: decoded with the HTML standard's full list of
// names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::markdown {

struct NamedEntity {
    std::string_view name;  // without "&" and ";"
    std::string_view utf8;  // one or two characters
};

// The characters of a whole reference "&...;", or none for a name that the
// list does not hold. A numeric reference to 0, a surrogate or a value past
// U+10FFFF gives U+FFFD, as Markdown asks.
std::optional<std::string> decode_entity(std::string_view reference);

}  // namespace quorvane::markdown
