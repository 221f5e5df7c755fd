#pragma once
// The page side of the command channel (bridge.js), carried as text.

#include <string_view>

namespace quorvane::shell {

// Null-terminated after its last character.
std::string_view bridge_script();

}  // namespace quorvane::shell
