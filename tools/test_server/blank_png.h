#pragma once
// A valid PNG of any size whose pixels are all black: one bit a pixel, so
// that a picture that decodes to gigabytes takes a few kilobytes on the
// wire, as a hostile answer does.

#include <cstdint>
#include <string>

namespace quorvane::test_server {

std::string blank_png(std::uint32_t width, std::uint32_t height);

}  // namespace quorvane::test_server
