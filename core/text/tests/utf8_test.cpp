#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::text {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string repeat_fffd(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += kFffd;
    return s;
}

TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    struct Case {
        std::string_view input;
        std::string expected;
        std::size_t first_invalid;
    };
    const std::size_t npos = std::string_view::npos;
    const Case cases[] = {
        {"", "", npos},
        {"plain", "plain", npos},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", npos},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", npos},  // U+FFFF, U+10FFFF
        // A truncated sequence is one subpart; the byte that broke it starts anew.
        {"\xF0\x9F\x98"
         "A",
         repeat_fffd(1) + "A", 0},
        {"ab\xF0\x9F\x98", "ab" + repeat_fffd(1), 2},
        {"\xE2\x82"
         "\xE2\x82\xAC",
         repeat_fffd(1) + "\xE2\x82\xAC", 0},
        // Surrogates, overlongs and values above U+10FFFF fail at the second byte.
        {"\xED\xA0\x80", repeat_fffd(3), 0},
        {"\xE0\x80\xAF", repeat_fffd(3), 0},
        {"\xC0\xAF", repeat_fffd(2), 0},
        {"\xF0\x80\x80\x80", repeat_fffd(4), 0},
        {"\xF4\x90\x80\x80", repeat_fffd(4), 0},
        {"\xF5\x80", repeat_fffd(2), 0},
        {"x\x80\xBFy", "x" + repeat_fffd(2) + "y", 1},
        {"\xFF\xFE", repeat_fffd(2), 0},
        {std::string_view("a\0b", 3), std::string("a\0b", 3), npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(utf8_lossy(c.input), c.expected);
        EXPECT_EQ(first_invalid_utf8(c.input), c.first_invalid);
        EXPECT_EQ(is_valid_utf8(c.input), c.first_invalid == npos);
    }
}

// What the script engine writes for a string with a lone surrogate: each
// surrogate is one character there, and one U+FFFD here.
TEST(Utf8, LossyWtf8ReplacesEachEncodedSurrogateWhole) {
    struct Case {
        std::string_view input;
        std::string expected;
    };
    const Case cases[] = {
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"caf\xC3\xA9 \xED\xA0\xBD", "caf\xC3\xA9 " + repeat_fffd(1)},  // U+D83D
        {"\xED\xB8\x80x", repeat_fffd(1) + "x"},                        // U+DE00
        {"\xED\xA0\xBD\xED\xB8\x80", repeat_fffd(2)},                   // a pair written apart
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},                               // U+D7FF is no surrogate
        // Anything else as utf8_lossy has it.
        {"\xED\xA0", repeat_fffd(2)},
        {"\xED\xA0x", repeat_fffd(2) + "x"},
        {"\xFF\xED\xA0\x80\xC3", repeat_fffd(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(utf8_lossy_wtf8(c.input), c.expected);
    }
}

TEST(Utf8, SequenceLengthIsZeroWhereNoValidSequenceStarts) {
    struct Case {
        std::string_view input;
        std::size_t pos;
        std::size_t expected;
    };
    const Case cases[] = {
        {"a", 0, 1},
        {"x\xC3\xA9", 1, 2},
        {"\xE2\x80\xA8", 0, 3},
        {"\xF4\x8F\xBF\xBF", 0, 4},
        {"\xC3\xA9", 1, 0},      // a continuation byte
        {"\xE2\x80", 0, 0},      // cut short
        {"\xED\xA0\x80", 0, 0},  // a surrogate
        {"\xE0\x80\xAF", 0, 0},  // overlong
        {"\xF4\x90\x80\x80", 0, 0},
        {"\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)) + " at " + std::to_string(c.pos));
        EXPECT_EQ(utf8_sequence_length(c.input, c.pos), c.expected);
    }
}

TEST(Utf8, EncodesAndDecodesScalarValues) {
    const char32_t values[] = {0x0,    0x41,   0x7F,   0x80,   0x7FF,   0x800,
                               0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    std::string text;
    for (char32_t c : values)
        append_utf8(text, c);
    ASSERT_TRUE(is_valid_utf8(text));
    std::size_t pos = 0;
    for (char32_t c : values) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(next_code_point(text, pos), c);
    }
    EXPECT_EQ(pos, text.size());

    // Surrogates and values past U+10FFFF would write invalid UTF-8.
    std::string bad;
    append_utf8(bad, 0xD800);
    append_utf8(bad, 0x110000);
    EXPECT_EQ(bad, repeat_fffd(2));

    // Stray bytes decode as U+FFFD, one per subpart, never past the end.
    std::string_view broken = "\xF0\x9F\x98";
    pos = 0;
    EXPECT_EQ(next_code_point(broken, pos), 0xFFFDu);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(next_code_point(broken, pos), 0xFFFDu);
    EXPECT_EQ(pos, 3u);
}

TEST(Utf8, TruncatesOnACharacterBoundary) {
    const std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a é 😀 z: 1 + 2 + 4 + 1 bytes
    struct Case {
        std::size_t max;
        std::string_view expected;
    };
    const Case cases[] = {
        {0, ""},          {1, "a"},         {2, "a"},
        {3, "a\xC3\xA9"}, {6, "a\xC3\xA9"}, {7, "a\xC3\xA9\xF0\x9F\x98\x80"},
        {8, text},        {100, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(truncate_utf8(text, c.max), c.expected);
    }
}

}  // namespace
}  // namespace quorvane::text
