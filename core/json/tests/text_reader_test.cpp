// The scanner's syntax texts and positions, numbers and strings, and the
// writer's escapes and float layout.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/json/record.h"

namespace quorvane::json {
namespace {

// Folds both outcomes into one string: the value written back compactly, or the failure with its
// position. One table can then hold good and bad inputs side by side.
std::string parse_text(std::string_view text) {
    auto v = parse_value(text);
    return v.ok() ? to_compact_text(*v) : v.error().text();
}

// Pins the wording and the position of syntax failures. Columns count bytes consumed in the line,
// so the first character is column 1 and empty input fails at column 0.
TEST(TextReader, SyntaxTextsAndPositions) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulL", "expected ident at line 1 column 4"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"}", "expected value at line 1 column 1"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"01", "invalid number at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"1e400", "number out of range at line 1 column 5"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1]\xc2\xa0", "trailing characters at line 1 column 4"},
        // Values that read: escapes decoded, surrogate pairs joined, the later key kept.
        {"\"\\u00e9\\ud83d\\ude00\\/\\b\"", "\"\xc3\xa9\xf0\x9f\x98\x80/\\b\""},
        {"{\"b\":1,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3}"},
        {"[18446744073709551615,-9223372036854775808,18446744073709551616,-9223372036854775809,-0,1E2,0.5]",
         "[18446744073709551615,-9223372036854775808,1.8446744073709552e19,-9.223372036854776e18,-0.0,100.0,"
         "0.5]"},
        {"1e-400", "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parse_text(c.input), c.expected);
    }
}

// A value under an unknown key is still checked for syntax, but its numbers are not converted. So
// 1e999 passes here, while 1e400 read as a value is out of range.
TEST(TextReader, SkippedValuesAreCheckedButTheirRangeIsNot) {
    struct Opt {
        std::optional<std::string> a;
    };
    // A record with one field; everything else is skipped.
    struct Case {
        std::string input, expected;
    };
    // In {"x":nul} the closing brace stands where the last letter should, so it fails with
    // "expected ident" at column 9. The bare text `nul` in the table above runs out of input
    // instead.
    const Case cases[] = {
        {"{\"x\":[1,{\"y\":[true,null,\"s\"]}],\"a\":\"v\"}", "ok"},
        {"{\"x\":1e999}", "ok"},
        {"{\"x\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
        {"{\"x\":{\"y\" 1}}", "expected `:` at line 1 column 11"},
        {"{\"x\":nul}", "expected ident at line 1 column 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TextReader r(c.input);
        // Drives the object interface by hand, without a Record. The first callback handles an
        // object; `reject` takes the place of the one for the other form.
        auto st = TextSrc(r).read_struct<Unit>(
            "struct Opt",
            [](auto& obj) -> Result<Unit, Error> {
                // An empty key ends the loop. After each key its value has to be consumed, by
                // value() or by skip_value(), before the next key is asked for.
                while (auto key = QV_TRY(obj.next_key())) {
                    if (*key == "a") {
                        auto v = QV_TRY(obj.value());
                        // The argument is the wording used after "expected" if the value is not a
                        // string.
                        QV_TRY(v.take_string("a string"));
                    } else {
                        QV_TRY(obj.skip_value());
                    }
                }
                // There is nothing to return; the outcome of interest is whether the walk failed
                // and where.
                return Unit{};
            },
            reject);
        EXPECT_EQ(st.ok() ? "ok" : st.error().text(), c.expected);
    }
    // Where the caller says so, a skipped value may nest past the limit.
    std::string deep = "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
    // With default options the skipped value counts against the nesting limit: the object and 200
    // arrays are well past 127 levels.
    TextReader limited(deep);
    EXPECT_FALSE(limited.skip_value().ok());
    // Lifts the limit for skipped values alone; the option says nothing about values that are
    // read.
    TextReader unlimited(deep, ReadOptions{.limit_skipped_depth = false});
    EXPECT_TRUE(unlimited.skip_value().ok());
}

// Strings are scanned a word of eight bytes at a time: what needs a look
// is found at every place of a word, a string passed over fails as one read
// (same text, same place), and what reads writes back as it was.
TEST(TextReader, StringsWithAByteToLookAtAnywhereInAWord) {
    // Exactly 32 bytes with nothing to escape, so any stop the scanner makes is caused by the
    // inserted special.
    const std::string plain = "abcdefghijklmnopqrstuvwxyz012345";  // four words
    struct Special {
        std::string in, written, failure;  // failure: its text before the position
    };
    const Special specials[] = {
        {"\\\"", "\\\"", ""},
        {"\\n", "\\n", ""},
        {"\\u00e9", "\xc3\xa9", ""},
        {"\xc3\xa9", "\xc3\xa9", ""},
        {"\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"\xff", "", "invalid unicode code point"},
    };
    // Runs to plain.size() inclusive, so the special also lands directly before the closing quote:
    // 33 places, covering each offset within a word.
    for (std::size_t at = 0; at <= plain.size(); ++at) {
        for (const Special& special : specials) {
            std::string body = plain;
            body.insert(at, special.in);
            const std::string text = "\"" + body + "\"";
            SCOPED_TRACE(text);
            TextReader reading(text), passing(text);
            auto read = reading.parse_value();
            auto passed = passing.skip_value();
            // Has to hold before the error texts are compared, because `passed` is only known to
            // have an error if it failed together with `read`.
            ASSERT_EQ(read.ok(), passed.ok());
            EXPECT_EQ(reading.offset(), passing.offset());
            if (!read.ok()) {
                EXPECT_EQ(read.error().text(), passed.error().text());
                // A control character is reported where it stands: `at` bytes, the opening quote
                // and the character itself, so at = 0 gives column 2. Bad UTF-8 is reported once
                // the whole string has been scanned, hence the length of the text, 32 + 1 + 2 =
                // 35.
                const std::size_t column = special.in == "\x01" ? at + 2 : text.size();
                EXPECT_EQ(read.error().text(),
                          special.failure + " at line 1 column " + std::to_string(column));
                continue;
            }
            std::string written = plain;
            written.insert(at, special.written);
            EXPECT_EQ(to_compact_text(*read), "\"" + written + "\"");
        }
    }
    // A string of many megabytes with escapes throughout reads whole.
    std::string many;
    // Each round adds 1000 letters and an escaped quote: 1002 bytes of source and 1001 decoded,
    // which gives the size expected below.
    for (int i = 0; i < 10000; ++i)
        many += std::string(1000, 'a') + "\\\"";
    const std::string big = "[\"" + many + "\",1]";
    auto value = parse_value(big);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ((*value)[0].get_ref<const std::string&>().size(), 10000u * 1001u);
    EXPECT_EQ((*value)[1], 1);
    EXPECT_EQ(to_compact_text(*value), big);
    // The same with escaped backslashes before quotes, and before the end.
    std::string backslashes;
    // Each round adds an escaped backslash followed by an escaped quote, two decoded bytes after
    // the 1000 letters. The quote follows three backslashes, so it belongs to the string.
    for (int i = 0; i < 10000; ++i)
        backslashes += std::string(1000, 'b') + "\\\\\\\"";
    // Ends in an escaped backslash right before the closing quote. An even run of backslashes
    // leaves the quote unescaped, so looking only at the byte before it would miss the end. It
    // also adds the single extra byte in the expected size.
    const std::string ending = "{\"k\":\"" + backslashes + "\\\\\"}";
    auto object = parse_value(ending);
    ASSERT_TRUE(object.ok());
    EXPECT_EQ((*object)["k"].get_ref<const std::string&>().size(), 10000u * 1002u + 1u);
    EXPECT_EQ(to_compact_text(*object), ending);
}

// Long strings are passed over in blocks of many bytes: whatever stands at a
// block's edge (an escape split across it, an escaped backslash or quote
// before it, a \u escape, a control or non-ASCII byte, the closing quote),
// passing over a string ends where reading it does, and fails alike.
TEST(TextReader, StringsPassedOverInBlocksEndAndFailAsTheyRead) {
    // Mixes specials that read, specials that fail, and a bare quote that ends the string early.
    // For that last one the equal offsets show that both readers stop at the first closing quote
    // and not at the later one.
    const std::string specials[] = {"\\\"", "\\\\", "\\n", "\\\\\\\"", "\\u00e9", "\\ud83d\\ude00",
                                    "\"",      "\x01",   "\xc3\xa9", "\xff",      "\\q",      "\\u12",
                                    "\\ud83d"};
    for (const std::string& special : specials) {
        // Slides the special across the 64th byte of the string, so that its parts fall on either
        // side of it.
        for (std::size_t at = 58; at <= 70; ++at) {
            for (std::size_t tail : {std::size_t{0}, std::size_t{3}, std::size_t{80}}) {
                const std::string text = "\"" + std::string(at, 'a') + special + std::string(tail, 'b') + "\\\\\"";
                TextReader reading(text), passing(text);
                // Both string calls start behind the opening quote, so it has to be consumed
                // first.
                reading.eat();
                passing.eat();
                auto read = reading.string();
                auto passed = passing.skip_string();
                // Guards the access to both errors below.
                ASSERT_EQ(read.ok(), passed.ok()) << text;
                EXPECT_EQ(reading.offset(), passing.offset()) << text;
                if (!read.ok()) {
                    EXPECT_EQ(read.error().text(), passed.error().text()) << text;
                }
            }
        }
    }
}

// A scan for structure alone: a surrogate escape that is not half of a pair
// reads as U+FFFD, and whatever follows it is read on its own.
TEST(TextReader, LoneSurrogatesReadAsReplacementsWhenAccepted) {
    // U+FFFD in UTF-8, three bytes for each lone surrogate.
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string escaped, expected;
    } cases[] = {
        {"\\ud800x", r + "x"},
        {"\\udc00", r},
        {"\\ud800", r},
        {"\\ud800\\ud800", r + r},
        {"\\ud800\\u0041", r + "A"},
        {"\\ud800\\n", r + "\n"},
        {"\\udc00\\ud83d\\ude00", r + "\xF0\x9F\x98\x80"},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
    };
    ReadOptions options;
    // Off by default, as the strict read at the end of the loop shows.
    options.accept_lone_surrogates = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        const std::string text = "\"" + c.escaped + "\"";
        TextReader lenient(text, options);
        lenient.eat();
        auto read = lenient.string();
        ASSERT_TRUE(read.ok()) << read.error().text();
        EXPECT_EQ(*read, c.expected);
        // The closing quote has been consumed too, so a replacement neither swallowed nor left
        // behind any input.
        EXPECT_EQ(lenient.offset(), text.size());
        // The proper pair is the one case that strict reading accepts as well; the rest must still
        // fail without the option.
        if (c.escaped != "\\ud83d\\ude00") {
            EXPECT_FALSE(parse_value(text).ok());
        }
    }
}

// A command's lone text argument, unescaped where it stands: it reads as
// the general reader reads it, and every other text is left for that reader.
TEST(TextReader, LoneStringMemberTakenWhereItStands) {
    // Long stretches without escapes put the escapes far from the start of the string, beside the
    // short inputs where they stand close to the front.
    const std::string long_plain(100, 'p');
    const std::string taken_cases[] = {
        R"({"json":"plain"})",
        R"({"json":""})",
        " \n{ \"json\" :\t\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\" }\n",
        R"({"json":"\u00e9\u20ac\ud83d\ude00 and ü"})",
        R"({"json":"{\"key\":\"value\",\"n\":[1,2]})" + long_plain + R"(\"\"\"\"\"\"\"\"\"x"})",
        R"({"j":"short key, words start close to the front \" and \\ at the end\\"})",
        "{\"json\":\"" + long_plain + "\\u0041" + long_plain + "\"}",
    };
    for (const std::string& input : taken_cases) {
        // One input uses the short key "j"; the function is told which key to look for, so the
        // test has to pick the matching one.
        const std::string key = input.find("\"j\":") != std::string::npos ? "j" : "json";
        // The general reader supplies the expected string, so the shortcut cannot drift away from
        // it unnoticed.
        auto expected = parse_value(input);
        ASSERT_TRUE(expected.ok()) << input;
        // A copy, because a successful take uses up the text it is given.
        std::string text = input;
        auto taken = take_lone_string_member(text, key);
        ASSERT_TRUE(taken.has_value()) << input;
        EXPECT_EQ(*taken, expected->at(key).get_ref<const std::string&>()) << input;
        // On success the text's content has gone into the result, and nothing is left for a second
        // reader.
        EXPECT_TRUE(text.empty());
    }
    // Anything that is not exactly one string member under the given key is declined: a repeated
    // or additional key, another type, trailing characters, or a string that does not read. The
    // function reports no reason; the general reader is the one to word the failure.
    const std::string left_cases[] = {
        R"({"json":"a","json":"b"})",
        R"({"json":"a","other":1})",
        R"({"other":"a"})",
        R"({"json":1})",
        R"({"json":"a"} x)",
        R"({"json":"bad \q escape"})",
        R"({"json":"lone \udc00"})",
        "{\"json\":\"\xff\"}",
        R"({"json":"unterminated)",
        R"(["json","a"])",
        R"({})",
        "",
    };
    for (const std::string& input : left_cases) {
        std::string text = input;
        EXPECT_FALSE(take_lone_string_member(text, "json").has_value()) << input;
        // A refusal must leave the text untouched, even if it comes late, as with a bad escape
        // behind good characters. Otherwise the general reader would get a partly unescaped input.
        EXPECT_EQ(text, input);
    }
}

// A double is written with the fewest digits that read back to it, and with a ".0" or an exponent
// for whole values, so 200.0 does not come back as an integer.
TEST(Numbers, FloatLayoutAndFoundTexts) {
    struct Case {
        double d;
        std::string expected;
    };
    // The plain form reaches up to 1e15 here and turns to an exponent at 1e16. On the small side
    // 1.25e-5 is still written out, while 1e-7 is not.
    const Case cases[] = {
        {200.0, "200.0"},       {0.5, "0.5"},
        {-1.5, "-1.5"},         {1e15, "1000000000000000.0"},
        {1e16, "1e16"},         {1.5e300, "1.5e300"},
        {1e-7, "1e-7"},         {0.000123, "0.000123"},
        {1.25e-5, "0.0000125"}, {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0.0"},         {123456.789, "123456.789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format_double(c.d), c.expected);
        // Writing and reading again must reproduce the text, which also shows that the value
        // stayed floating point.
        EXPECT_EQ(parse_text(c.expected), c.expected);
    }
    EXPECT_EQ(found_number(Number::from_f64(200.0)), "floating point `200.0`");
    EXPECT_EQ(found_number(Number::from_i64(-1)), "integer `-1`");
    EXPECT_EQ(found_string("a\"b\\c\n\x01"), "string \"a\\\"b\\\\c\\n\\u{1}\"");
}

// A failure names a found whole number in plain decimal at any size, where
// the written form turns to an exponent from 10^16 up.
TEST(Numbers, FoundTextsOfLargeWholeValuesAreDecimal) {
    struct Case {
        double d;
        std::string written;
        std::string found;
    };
    // Large values get their shortest digits padded with zeros: 2^64 has the digits
    // 18446744073709552 and is named as 18446744073709552000.0, not with its exact digits. Small
    // values such as 1.5e-7 keep the exponent in both forms.
    const Case cases[] = {
        {200.0, "200.0", "200.0"},
        {9999999999999998.0, "9999999999999998.0", "9999999999999998.0"},
        {1e16, "1e16", "10000000000000000.0"},
        {1e20, "1e20", "100000000000000000000.0"},
        {18446744073709551616.0, "1.8446744073709552e19", "18446744073709552000.0"},
        {-9223372036854775809.0, "-9.223372036854776e18", "-9223372036854776000.0"},
        {1.5e300, "1.5e300", "15" + std::string(299, '0') + ".0"},
        {-0.0, "-0.0", "-0.0"},
        {0.5, "0.5", "0.5"},
        {1.5e-7, "1.5e-7", "1.5e-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(format_double(c.d), c.written);
        EXPECT_EQ(found_number(Number::from_f64(c.d)), "floating point `" + c.found + "`");
        // The padded form still denotes the same double, so the wording loses nothing.
        EXPECT_EQ(std::strtod(c.found.c_str(), nullptr), c.d);
    }
}

TEST(Writer, StringEscapesAndNonFiniteNumbers) {
    std::string out;
    Writer w(out);
    w.begin_array();
    w.string("\"\\/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9");
    // JSON has no notation for infinity, so null is written in its place.
    w.f64(std::numeric_limits<double>::infinity());
    w.i64(-3);
    w.end_array();
    EXPECT_EQ(out, "[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\",null,-3]");
    // Read after the array has been closed, so this is the deepest level reached and not the
    // current one.
    EXPECT_EQ(w.max_depth(), 1);
}

}  // namespace
}  // namespace quorvane::json
