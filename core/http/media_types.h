#pragma once
// Media types guessed from file name extensions, for multipart file parts.

#include <string_view>

namespace quorvane::http {

// The media type of a file extension (without the dot, any ASCII case);
// "application/octet-stream" for an extension the table lacks.
std::string_view media_type_for_extension(std::string_view extension);

}  // namespace quorvane::http
