#pragma once
// Content codings for test responses.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::test_server {

std::string gzip_compress(std::string_view data);
std::string deflate_compress(std::string_view data);  // zlib-wrapped, as HTTP's "deflate"
std::string brotli_compress(std::string_view data);

// A coded stream of zero bytes without an end, for answers that inflate far
// beyond their size: `head` decodes to 1 MiB, and each `block` sent after it
// to 1 MiB too unless asked otherwise, so head + n blocks decode to n + 1 MiB
// (a decoder may hold the last block back until more comes).
struct ZerosStream {
    std::string head;
    std::string block;
};
// Blocks of about 1 KiB; or blocks that decode to `block_bytes` each, which
// from 8 MiB on shrink zeros about as far as gzip does a file of them
// (1029 to 1), so that a body just past a limit comes in less than
// 1/1024 of it.
ZerosStream gzip_zeros(std::size_t block_bytes = std::size_t{1} << 20);
ZerosStream brotli_zeros();  // blocks of a few bytes

}  // namespace quorvane::test_server
