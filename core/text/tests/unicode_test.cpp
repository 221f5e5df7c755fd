#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::text {
namespace {

TEST(Unicode, TrimsWhiteSpacePropertyCharacters) {
    struct Case {
        std::string_view input;
        std::string_view trimmed;
        std::string_view start_trimmed;
        std::string_view end_trimmed;
    };
    // U+00A0 no-break space, U+3000 ideographic space, U+2029 paragraph
    // separator and U+0085 next line are White_Space; U+200B zero width space
    // and U+FEFF are not.
    const Case cases[] = {
        {"", "", "", ""},
        {" \t\r\n\v\f", "", "", ""},
        {" a b ", "a b", "a b ", " a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x", "x\xE3\x80\x80", "\xC2\xA0x"},
        {"\xE2\x80\xA9\xC2\x85x\xC2\x85", "x", "x\xC2\x85", "\xE2\x80\xA9\xC2\x85x"},
        {"\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE2\x80\x8Bx\xEF\xBB\xBF",
         "\xE2\x80\x8Bx\xEF\xBB\xBF"},
        // Stray bytes are kept whole, even a continuation byte beside a space.
        {" \x80 ", "\x80", "\x80 ", " \x80"},
        {"\xA0 ", "\xA0", "\xA0 ", "\xA0"},
        {" \xE3\x80", "\xE3\x80", "\xE3\x80", " \xE3\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(trim_unicode_whitespace(c.input), c.trimmed);
        EXPECT_EQ(trim_start_unicode_whitespace(c.input), c.start_trimmed);
        EXPECT_EQ(trim_end_unicode_whitespace(c.input), c.end_trimmed);
    }
}

TEST(Unicode, MapsFullCaseIndependentOfLocale) {
    struct Case {
        std::string_view input;
        std::string_view upper;
        std::string_view lower;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Content-Type 123", "CONTENT-TYPE 123", "content-type 123"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE",
         "stra\xC3\x9F"
         "e"},
        // Root locale: "i" is not dotted in upper case, "I" lower-cases to "i".
        {"istanbul", "ISTANBUL", "istanbul"},
        {"\xC4\xB0", "\xC4\xB0", "i\xCC\x87"},
        // Final sigma depends on its position in the word.
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
        {"\xEF\xAC\x81", "FI", "\xEF\xAC\x81"},                        // the fi ligature
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
        {"a\xFF"
         "b",
         "A\xEF\xBF\xBD"
         "B",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(to_upper_unicode(c.input), c.upper);
        EXPECT_EQ(to_lower_unicode(c.input), c.lower);
    }

    // Growth past the first buffer guess: every "ß" doubles.
    std::string many(300, 'x');
    for (int i = 0; i < 300; ++i)
        many += "\xC3\x9F";
    EXPECT_EQ(to_upper_unicode(many), std::string(300, 'X') + std::string(600, 'S'));
}

}  // namespace
}  // namespace quorvane::text
