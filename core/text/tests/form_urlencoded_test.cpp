/*
 * Checks form encoding, parsing and the percent-decoding beneath them. Encoding and parsing are
 * each pinned by a table, then joined in a round trip; the last test calls percent_decode
 * directly, where "+" has no special meaning.
 */
#include "core/text/form_urlencoded.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::text {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(FormUrlencoded, EncodesAllButAlphanumericsAndStarDashDotUnderscore) {
    struct Case {
        std::string_view input;
        std::string_view encoded;
    };
    // Multi-byte characters are escaped byte by byte, so the two bytes of the sharp s give two
    // escapes.
    const Case cases[] = {
        {"", ""},
        {"azAZ09*-._", "azAZ09*-._"},
        {"a b", "a+b"},
        {"~!'()", "%7E%21%27%28%29"},
        {"a+b=c&d%e", "a%2Bb%3Dc%26d%25e"},
        {"/?#[]@:;,$\"<>\\^`{|}", "%2F%3F%23%5B%5D%40%3A%3B%2C%24%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {std::string_view("\0\t\n\x7F", 4), "%00%09%0A%7F"},
        {"\xC3\x9F\xE2\x82\xAC", "%C3%9F%E2%82%AC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(form_encode_component(c.input), c.encoded);
    }

    // A pair with an empty name and value still writes its "=", so it is not lost between the "&"
    // signs.
    EXPECT_EQ(form_serialize({{"q", "a b"}, {"", ""}, {"x~", "1&2"}}), "q=a+b&=&x%7E=1%262");
    EXPECT_EQ(form_serialize({}), "");
    std::string out = "prefix:";
    append_form_component(out, "a b");
    EXPECT_EQ(out, "prefix:a+b");
}

TEST(FormUrlencoded, ParsesPairsWithPlusAndPercentEscapes) {
    struct Case {
        std::string_view input;
        Pairs expected;
    };
    // Empty sequences between "&" signs give no pair, but "=v" does, with an empty name. Only the
    // first "=" splits, and repeated names stay in order. In "%98A" the escape ends after two
    // digits, so the A is plain text behind a cut-off character.
    const Case cases[] = {
        {"", {}},
        {"&&", {}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a", {{"a", ""}}},
        {"=v", {{"", "v"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
        {"q=a+b%2Bc", {{"q", "a b+c"}}},
        {"%C3%9F=%e2%82%ac", {{"\xC3\x9F", "\xE2\x82\xAC"}}},
        // Broken escapes stay as written; bytes that are not UTF-8 become U+FFFD.
        {"p=100%&q=%zz%4", {{"p", "100%"}, {"q", "%zz%4"}}},
        {"x=%FF%C3", {{"x", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"x=%F0%9F%98A",
         {{"x",
           "\xEF\xBF\xBD"
           "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(form_parse(c.input), c.expected);
    }

    // The value holds the characters that form syntax itself uses, so it survives only if they are
    // escaped.
    const Pairs pairs = {{"name with space", "~&=+%"}, {"\xC3\xA9", ""}};
    EXPECT_EQ(form_parse(form_serialize(pairs)), pairs);
}

TEST(FormUrlencoded, PercentDecodeKeepsPlusAndRawBytes) {
    EXPECT_EQ(percent_decode("a+b%20c"), "a+b c");
    EXPECT_EQ(percent_decode("%ff%"), "\xFF%");
    EXPECT_EQ(percent_decode("%2"), "%2");
    // The first "%" is followed by no digit and stays; the second starts "%41", which is "A".
    EXPECT_EQ(percent_decode("%%41"), "%A");
}

}  // namespace
}  // namespace quorvane::text
