/*
 * Checks the bitmap that bmp_from_pixels returns, byte by byte: header fields and pixels are read
 * at fixed offsets in the string. The plain test takes its source from pixels(), where the colour
 * of a pixel encodes its position, so a swapped row, column or channel shows up as a wrong number.
 * The alpha test lists its pixels by hand with the expected result beside each. The last test
 * passes sizes that cannot be drawn and expects an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/desktop/native/shell/picture.h"

namespace quorvane::shell {
namespace {

// Reads four bytes with the lowest first by starting at the highest: 36 00 00 00 (hex) gives 54.
// The cast to unsigned keeps a char of 0x80 or more from spreading its sign bit over the value.
// The index is not checked, so assert the size of the string before calling.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A picture whose pixel (x, y) is B = x, G = y, R = 7, and 255 in the
// ignored byte; `stride` bytes a row.
std::vector<std::uint8_t> pixels(int width, int height, int stride) {
    // The filler stays in whatever a row holds beyond width * 4: with width 2 and stride 16 the
    // last 8 bytes of each row keep 0xee, and would show in the result if the stride were ignored.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xee);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = out.data() + static_cast<std::size_t>(y * stride + x * 4);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    return out;
}

TEST(Picture, RowsTopDownInThreeBytesAPixelPaddedToFour) {
    struct Case {
        int width, height, stride;
    };
    // Widths 1, 3, 2 and 4 make rows of 3, 9, 6 and 12 bytes, so padding of 1, 3, 2 and 0 bytes is
    // covered. Only the 2x3 case has a stride longer than its pixels.
    for (const Case c : {Case{1, 1, 4}, Case{3, 2, 12}, Case{2, 3, 16}, Case{4, 1, 16}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " stride " + std::to_string(c.stride));
        const auto source = pixels(c.width, c.height, c.stride);
        const std::string bmp = bmp_from_pixels(source, c.width, c.height, c.stride);
        const std::size_t row = (static_cast<std::size_t>(c.width) * 3 + 3) / 4 * 4;
        // Asserted, not just expected, because the reads below index the string by this size.
        ASSERT_EQ(bmp.size(), 54 + row * static_cast<std::size_t>(c.height));
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(u32(bmp, 2), bmp.size());
        EXPECT_EQ(u32(bmp, 10), 54u);
        EXPECT_EQ(u32(bmp, 14), 40u);
        EXPECT_EQ(static_cast<std::int32_t>(u32(bmp, 18)), c.width);
        // A negative height is how a BMP says that its first row is the top one. It is stored as
        // two's complement, hence the signed cast before comparing.
        EXPECT_EQ(static_cast<std::int32_t>(u32(bmp, 22)), -c.height);
        EXPECT_EQ(static_cast<std::uint8_t>(bmp[28]), 24);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::size_t at = 54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
                EXPECT_EQ(static_cast<std::uint8_t>(bmp[at]), x);
                EXPECT_EQ(static_cast<std::uint8_t>(bmp[at + 1]), y);
                EXPECT_EQ(static_cast<std::uint8_t>(bmp[at + 2]), 7);
            }
            for (std::size_t pad = static_cast<std::size_t>(c.width) * 3; pad < row; ++pad) {
                EXPECT_EQ(bmp[54 + static_cast<std::size_t>(y) * row + pad], '\0');
            }
        }
    }
}

TEST(Picture, WithAlphaFourBytesAPixelTheColourNoLongerMultipliedByTheOpacity) {
    // B, G, R, A as cairo keeps them, and as the picture holds them.
    struct Case {
        std::uint8_t in[4];
        std::uint8_t out[4];
    };
    // Each colour is divided by the opacity and rounded: with opacity 128, 32 * 255 / 128 = 63.75
    // gives 64 and 64 * 255 / 128 = 127.5 gives 128. With opacity 100, 200 would become 510 and is
    // cut to 255. Opacity 0 has to give zeros without a division.
    const Case cases[] = {
        {{10, 20, 30, 255}, {10, 20, 30, 255}},  // opaque
        {{0, 0, 0, 0}, {0, 0, 0, 0}},            // clear
        {{32, 64, 128, 128}, {64, 128, 255, 128}},
        {{1, 0, 200, 100}, {3, 0, 255, 100}},    // beyond the opacity: at most 255
    };
    std::vector<std::uint8_t> source;
    for (const Case& c : cases) source.insert(source.end(), c.in, c.in + 4);
    const int width = static_cast<int>(std::size(cases));
    const std::string bmp = bmp_from_pixels(source, width, 1, width * 4, true);
    ASSERT_EQ(bmp.size(), 54u + 4u * std::size(cases));
    EXPECT_EQ(static_cast<std::uint8_t>(bmp[28]), 32);
    EXPECT_EQ(u32(bmp, 34), 4u * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            EXPECT_EQ(static_cast<std::uint8_t>(bmp[54 + 4 * i + b]), cases[i].out[b]) << "pixel " << i << " byte " << b;
        }
    }
}

TEST(Picture, NoneForNoSizeTooLargeOrTooFewBytes) {
    const auto four = pixels(2, 2, 8);
    EXPECT_EQ(bmp_from_pixels(four, 0, 2, 8), "");
    EXPECT_EQ(bmp_from_pixels(four, 2, 0, 8), "");
    EXPECT_EQ(bmp_from_pixels(four, -1, 2, 8), "");
    EXPECT_EQ(bmp_from_pixels(four, 2, 2, 4), "");  // a stride shorter than a row
    EXPECT_EQ(bmp_from_pixels(four, 2, 3, 8), "");  // a row more than the bytes hold
    // The source really holds all the bytes for this width, so the side limit is the one reason
    // left to refuse it. The next case, exactly at the limit, must pass.
    const auto wide = pixels(kMaxPictureSide + 1, 1, (kMaxPictureSide + 1) * 4);
    EXPECT_EQ(bmp_from_pixels(wide, kMaxPictureSide + 1, 1, (kMaxPictureSide + 1) * 4), "");
    const auto widest = pixels(kMaxPictureSide, 1, kMaxPictureSide * 4);
    EXPECT_FALSE(bmp_from_pixels(widest, kMaxPictureSide, 1, kMaxPictureSide * 4).empty());
}

}  // namespace
}  // namespace quorvane::shell
