#pragma once
// Percent-decoding, for URL components and form bodies alike.

#include <string>
#include <string_view>

namespace quorvane::text {

// "%XX" with two hexadecimal digits becomes that byte; a "%" that does not
// start two such digits stays as it is, and so does "+". The bytes need not
// be UTF-8.
std::string percent_decode(std::string_view input);

}  // namespace quorvane::text
