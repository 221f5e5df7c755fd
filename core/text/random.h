#pragma once
// Random bytes from the kernel's cryptographically secure generator.

#include <cstddef>
#include <cstdint>

namespace quorvane::text {

// Identifiers and sign-in nonces made from a weaker source could be guessed
// or collide, so there is no fallback: a kernel that cannot give random
// bytes stops the process.
void fill_random(std::uint8_t* out, std::size_t size);

}  // namespace quorvane::text
