#pragma once
// Content codings for test responses.

#include <string>
#include <string_view>

namespace quorvane::test_server {

std::string gzip_compress(std::string_view data);
std::string deflate_compress(std::string_view data);  // zlib-wrapped, as HTTP's "deflate"
std::string brotli_compress(std::string_view data);

}  // namespace quorvane::test_server
