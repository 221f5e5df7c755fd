#pragma once
// A drawn preview as the page's image element reads it: an uncompressed
// BMP. Compressing on the interface thread would cost it more than the
// page spends reading the plain pixels, and the bytes only pass through
// memory on their way to the page.

#include <cstdint>
#include <span>
#include <string>

namespace quorvane::shell {

// The largest side of a picture; larger drawings are refused before any
// pixel is kept (4096 × 4096 takes 48 MiB).
inline constexpr int kMaxPictureSide = 4096;

// `pixels`: `height` rows of `stride` bytes, each pixel four bytes B, G, R
// and one ignored (cairo's RGB24 and ARGB32 on a little-endian machine).
// The picture is 24 bits a pixel, top row first. Empty for a size of zero
// or beyond kMaxPictureSide, or too few bytes for it. With `alpha` the
// fourth byte is the pixel's opacity, its colour multiplied by it (cairo's
// ARGB32), and the picture keeps it: 32 bits a pixel, colour not multiplied.
std::string bmp_from_pixels(std::span<const std::uint8_t> pixels, int width, int height, int stride,
                            bool alpha = false);

}  // namespace quorvane::shell
