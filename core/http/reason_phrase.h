#pragma once
// Standard reason phrases of HTTP status codes.

#include <cstdint>
#include <string_view>

namespace quorvane::http {

// The phrase this system shows for a status code; empty for a code outside
// its table. The phrase a server sent is never used: servers send anything.
std::string_view reason_phrase(std::uint16_t status);

}  // namespace quorvane::http
