#pragma once
// Content codings for test responses.

#include <string>
#include <string_view>

namespace quorvane::test_server {

std::string gzip_compress(std::string_view data);
std::string deflate_compress(std::string_view data);  // zlib-wrapped, as HTTP's "deflate"
std::string brotli_compress(std::string_view data);

// A coded stream of zero bytes without an end, for answers that inflate far
// beyond their size: `head` decodes to 1 MiB, and so does each `block` sent
// after it, so head + n blocks decode to n + 1 MiB (a decoder may hold the
// last MiB back until more comes).
struct ZerosStream {
    std::string head;
    std::string block;
};
ZerosStream gzip_zeros();    // blocks of about 1 KiB
ZerosStream brotli_zeros();  // blocks of a few bytes

}  // namespace quorvane::test_server
