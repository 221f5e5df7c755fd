#pragma once
// Content codings for test responses.

#include <string>
#include <string_view>

namespace quorvane::test_server {

std::string gzip_compress(std::string_view data);
std::string deflate_compress(std::string_view data);  // zlib-wrapped, as HTTP's "deflate"
std::string brotli_compress(std::string_view data);

// A gzip stream of zero bytes without an end, for answers that inflate far
// beyond their size: `head` decodes to 1 MiB, and so does each `block` sent
// after it (about 1 KiB each), so head + n blocks is n + 1 MiB decoded.
struct GzipZeros {
    std::string head;
    std::string block;
};
GzipZeros gzip_zeros();

}  // namespace quorvane::test_server
