#pragma once
// Masking of response bodies that the JSON reader refused: JSON-like text
// member by member, as a pass over its tokens, and form-encoded pairs. Both
// copy everything but the masked values exactly as written.

#include <cstddef>
#include <string_view>

#include "core/examples/masking.h"

namespace quorvane::examples {

// Text whose first character other than JSON white space is "{" or "[" but
// which is no JSON the reader takes (a number out of range, a lone surrogate
// escape, nesting past the reader's limit, a cut or a second document). The
// value of every object member whose key is sensitive, unless it is the
// literal null, becomes the string MASKED_VALUE: a string, a number or other
// bare word, or an object or array up to its closing bracket (to the end of
// the text when none closes it). Where a value cannot be told from a key
// (no ":" after the key), nothing is masked. Paths are built as for a parsed
// body, in the order the members stand in the text.
MaskedBody mask_json_tokens(std::string_view body);

// The length of what some servers put before their JSON: a byte-order mark,
// and one of the prefixes that keep another site's script from running the
// answer (")]}'" or ")]}',", "while(1);", "for(;;);"), each with the JSON
// white space after it; 0 when the body has neither.
std::size_t json_prefix_length(std::string_view body);

// An application/x-www-form-urlencoded body: the value of each pair whose
// decoded name is sensitive becomes MASKED_VALUE (a pair without "=" has no
// value to mask); the path is the decoded name.
MaskedBody mask_form_body(std::string_view body);

}  // namespace quorvane::examples
