/*
 * Turns rows of four-byte pixels into an uncompressed BMP held in a string: sizes are checked, the
 * headers written field by field, then the rows filled in. With alpha, colours are taken as
 * multiplied by their opacity and divided back; without it the fourth byte is dropped. Sides out
 * of range, a short stride or too few pixels give an empty string.
 */
#include "apps/desktop/native/shell/picture.h"

#include <algorithm>

namespace quorvane::shell {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

// Least significant byte first, whatever the machine's own order: 54 becomes 36 00 00 00 in hex.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xff);
}

}  // namespace

std::string bmp_from_pixels(std::span<const std::uint8_t> pixels, int width, int height, int stride, bool alpha) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide || stride < width * 4) {
        return {};
    }
    // The last row need not reach the full stride, so only its width * 4 bytes are asked for.
    if (pixels.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
                            static_cast<std::size_t>(width) * 4) {
        return {};
    }
    const std::size_t depth = alpha ? 4 : 3;
    // Rows of a BMP are padded to four bytes.
    const std::size_t row = (static_cast<std::size_t>(width) * depth + 3) & ~std::size_t{3};
    const std::size_t data = row * static_cast<std::size_t>(height);
    std::string out;
    out.reserve(kFileHeader + kInfoHeader + data);
    out += "BM";
    put32(out, static_cast<std::uint32_t>(kFileHeader + kInfoHeader + data));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(kFileHeader + kInfoHeader));
    put32(out, kInfoHeader);
    put32(out, static_cast<std::uint32_t>(width));
    // A negative height: the rows go from the top down, as drawn.
    put32(out, static_cast<std::uint32_t>(-height));
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(depth * 8));
    put32(out, 0);  // no compression
    put32(out, static_cast<std::uint32_t>(data));
    put32(out, 2835);  // 72 dots an inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    const std::size_t head = out.size();
    // The zero fill supplies the row padding, which the loop never writes: at width 5 without
    // alpha, 15 of 16 bytes.
    out.resize(head + data, '\0');
    char* to = out.data() + head;
    for (int y = 0; y < height; ++y, to += row) {
        const std::uint8_t* from = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x, from += 4) {
            char* pixel = to + depth * static_cast<std::size_t>(x);
            if (!alpha) {
                pixel[0] = static_cast<char>(from[0]);
                pixel[1] = static_cast<char>(from[1]);
                pixel[2] = static_cast<char>(from[2]);
                continue;
            }
            const unsigned opacity = from[3];
            for (int c = 0; c < 3; ++c) {
                // Adding half the opacity rounds to nearest: 64 at opacity 128 gives (16320 + 64)
                // / 128 = 128. A colour above its opacity is capped at 255, and zero opacity gives
                // black instead of dividing by zero.
                const unsigned colour = opacity == 0 ? 0 : std::min(255u, (from[c] * 255u + opacity / 2) / opacity);
                pixel[c] = static_cast<char>(colour);
            }
            pixel[3] = static_cast<char>(opacity);
        }
    }
    return out;
}

}  // namespace quorvane::shell
