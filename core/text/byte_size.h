#pragma once
// A size in the words of limit messages.

#include <cstdint>
#include <string>

namespace quorvane::text {

// "1 GiB" or "16 MiB" for a whole number of either, else "1572864 bytes"
// ("1 byte").
std::string byte_size_text(std::uint64_t bytes);

// "72.1 MiB": the size in MiB rounded up to a tenth, so that a size past a
// limit never reads as the limit itself.
std::string mebibytes_text(std::uint64_t bytes);

}  // namespace quorvane::text
