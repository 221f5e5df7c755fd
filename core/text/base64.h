#pragma once
// Base64: the strict standard alphabet with canonical padding, and the
// unpadded URL-safe alphabet used for nonces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace quorvane::text {

std::string base64_encode(std::string_view bytes);
// The standard padded encoding appended to `out`, and its length.
void base64_append(std::string& out, std::string_view bytes);
std::size_t base64_encoded_size(std::size_t bytes);
// Encodes the `size` bytes at the start of `buffer` into the same buffer,
// the text starting at buffer + at (the text may cover the bytes): it is
// written from its end backwards, so every byte is read before its place is
// written. The buffer must hold at + base64_encoded_size(size) bytes.
void base64_encode_within(char* buffer, std::size_t size, std::size_t at);
// The error is one of the fixed failure texts ("Invalid padding", ...).
Result<std::string, std::string> base64_decode(std::string_view text);

std::string base64url_encode_unpadded(std::string_view bytes);
Result<std::string, std::string> base64url_decode_unpadded(std::string_view text);

}  // namespace quorvane::text
