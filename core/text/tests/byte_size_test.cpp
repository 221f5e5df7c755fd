/*
 * Checks the rounding of mebibytes_text at zero, around exact sizes and at the largest 64-bit
 * value.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/text/byte_size.h"

namespace quorvane::text {
namespace {

TEST(ByteSize, MebibytesRoundUpSoThatASizePastALimitNeverReadsAsTheLimit) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // UINT64_MAX is one byte short of 2^44 MiB, so it rounds up to 17592186044416.0; adding before
    // dividing the whole value would overflow.
    const struct {
        std::uint64_t bytes;
        const char* expected;
    } cases[] = {
        {0, "0.0 MiB"},           {1, "0.1 MiB"},
        {kMiB / 10, "0.1 MiB"},   {kMiB, "1.0 MiB"},
        {64 * kMiB, "64.0 MiB"},  {64 * kMiB + 1, "64.1 MiB"},
        {72'000'000, "68.7 MiB"}, {UINT64_MAX, "17592186044416.0 MiB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mebibytes_text(c.bytes), c.expected) << c.bytes;
}

}  // namespace
}  // namespace quorvane::text
