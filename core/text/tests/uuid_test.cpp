/*
 * Checks UUID parsing, printing and generation. Accepted spellings are printed in canonical form
 * and parsed again, while rejected ones are compared with the complete error text, so its wording,
 * positions and counts are part of the contract. The version 7 layout is tested with a fixed time
 * and filler bytes, which make the output predictable. Generators that read the clock or random
 * data are tested through their time range, marker bits and inequality.
 */
#include "core/text/uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quorvane::text {
namespace {

TEST(Uuid, ReadsEveryTextFormAndWritesLowerCaseHyphenated) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        {"67e5504410b1426f9247bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"67E55044-10B1-426F-9247-BB680E5FE0C8", "67e55044-10b1-426f-9247-bb680e5fe0c8"},
        {"{00000000-0000-0000-0000-0000000000AB}", "00000000-0000-0000-0000-0000000000ab"},
        {"urn:uuid:6BA7B810-9dad-11d1-80b4-00c04fd430c8", "6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto id = parse_uuid(c.text);
        ASSERT_TRUE(id.ok()) << id.error();
        EXPECT_EQ(to_string(*id), c.written);
        // Parsing the printed form must give an equal value, so printing loses no bits whichever
        // spelling came in.
        EXPECT_EQ(parse_uuid(to_string(*id)).value(), *id);
    }
    EXPECT_TRUE(parse_uuid("00000000-0000-0000-0000-000000000000")->is_nil());
    EXPECT_FALSE(parse_uuid("00000000-0000-0000-0000-000000000001")->is_nil());
}

TEST(Uuid, RejectsMalformedTextWithAReason) {
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Positions count bytes from 1 over the whole input, prefix included: the last digit of a
    // braced id is at 37, and after the nine bytes of "urn:uuid:" it is at 45. A bad character is
    // reported ahead of a wrong group count, as the id with a space for its first hyphen shows.
    // Groups themselves are numbered from 0.
    const Case cases[] = {
        {"", "invalid length: found 0"},
        {"67e5504410b1426f9247bb680e5fe0c", "invalid length: found 31"},
        {"67e5504410b1426f9247bb680e5fe0c8a", "invalid length: found 33"},
        {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
        {"67e55044 10b1-426f-9247-bb680e5fe0c8", "invalid character: found ` ` at 9"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0cz}", "invalid character: found `z` at 37"},
        {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0cZ", "invalid character: found `Z` at 45"},
        // Only the lower-case prefix is a prefix; "U" is then a bad digit.
        {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `U` at 1"},
        {"67e55044-10b1-426f-9247-bb68\xC3\xA9"
         "0e5fe0c",
         "invalid character: found `\xC3\xA9` at 29"},
        {"67e55044-10b1-426f-9247-bb68\xFF"
         "0e5fe0c8",
         "invalid character: found `\xEF\xBF\xBD` at 29"},
        {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
        {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
        {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
        {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
        {"67e55044-10b1-426f9-247-bb680e5fe0c8", "invalid group length in group 2: expected 4, found 5"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8a}", "invalid group length in group 4: expected 12, found 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto id = parse_uuid(c.text);
        // A fatal check, because error() is read next; it ends the whole test, so later rows do
        // not run after a failure here.
        ASSERT_FALSE(id.ok());
        EXPECT_EQ(id.error(), "UUID parsing failed: " + std::string(c.error));
    }
}

TEST(Uuid, Version7PutsTheMillisecondsFirstAndSetsVersionAndVariant) {
    // The ten filler bytes land in bytes 6 to 15, after the 48-bit time. All ones expose the
    // overwritten bits: ffff becomes 7fff for the version and bfff for the variant. All zeros give
    // 7000 and 8000.
    std::array<std::uint8_t, 10> ones;
    ones.fill(0xFF);
    EXPECT_EQ(to_string(new_uuid_v7_at(1'700'000'000'000, ones)), "018bcfe5-6800-7fff-bfff-ffffffffffff");
    std::array<std::uint8_t, 10> zeros{};
    EXPECT_EQ(to_string(new_uuid_v7_at(0xFFFFFFFFFFFF, zeros)), "ffffffff-ffff-7000-8000-000000000000");

    // Later ids sort after earlier ones whatever their random bits.
    EXPECT_LT(new_uuid_v7_at(1'700'000'000'000, ones), new_uuid_v7_at(1'700'000'000'001, zeros));
}

TEST(Uuid, GeneratedIdsCarryTheirVersionAndDiffer) {
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    Uuid a = new_uuid_v7();
    Uuid b = new_uuid_v7();
    // Rebuilds the time from the first six bytes, most significant first, to compare it with the
    // clock read before generation. The minute of slack allows for a slow run.
    std::uint64_t ms = 0;
    for (int i = 0; i < 6; ++i)
        ms = ms << 8 | a.bytes[i];
    EXPECT_GE(ms, static_cast<std::uint64_t>(before));
    EXPECT_LT(ms, static_cast<std::uint64_t>(before) + 60'000);
    EXPECT_NE(a, b);
    for (const Uuid& id : {a, b, new_uuid_v4()}) {
        SCOPED_TRACE(to_string(id));
        // The variant is the top two bits of byte 8, which must be 10; the mask ignores the other
        // six.
        EXPECT_EQ(id.bytes[8] & 0xC0, 0x80);
    }
    // The version is the high nibble of byte 6.
    EXPECT_EQ(a.bytes[6] >> 4, 7);
    EXPECT_EQ(new_uuid_v4().bytes[6] >> 4, 4);
    EXPECT_NE(new_uuid_v4(), new_uuid_v4());
}

}  // namespace
}  // namespace quorvane::text
