#include "core/runner/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::runner {
namespace {

using Records = std::vector<std::vector<std::string>>;

// All records, or "error: " and the reader's text.
Result<Records, std::string> read_all(std::string_view text) {
    CsvReader reader(text);
    Records records;
    std::vector<std::string> fields;
    while (QV_TRY(reader.next(fields)))
        records.push_back(fields);
    return records;
}

TEST(CsvReader, SplitsRecordsAndFields) {
    struct Case {
        std::string_view input;
        Records expected;
    };
    const Case cases[] = {
        {"", {}},
        {"\r\n\n\r", {}},
        {"a", {{"a"}}},
        {"a,b\r\n1,2\n3,4\r5,6", {{"a", "b"}, {"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"a,b\n\n\r\n\r1,2\n\n", {{"a", "b"}, {"1", "2"}}},
        // Fields are never trimmed; empty fields are kept.
        {" a , b ,\n,,", {{" a ", " b ", ""}, {"", "", ""}}},
        // Quotes: separators, line ends and doubled quotes inside.
        {"\"x,y\",\"l1\r\nl2\nl3\",\"say \"\"hi\"\"\"\n\"\",,\"\"\"\"",
         {{"x,y", "l1\r\nl2\nl3", "say \"hi\""}, {"", "", "\""}}},
        // A quote that does not open the field is literal, as is text after a closing one.
        {"5\" screw,\"a\"b c", {{"5\" screw", "ab c"}}},
        // A line of one empty quoted field is a record, not an empty line.
        {"h\n\"\"\n", {{"h"}, {""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        auto records = read_all(c.input);
        ASSERT_TRUE(records.ok()) << records.error();
        EXPECT_EQ(*records, c.expected);
    }
}

TEST(CsvReader, RefusesUnequalRecordsAndOpenQuotes) {
    struct Case {
        std::string_view input;
        std::string_view error;
    };
    const Case cases[] = {
        {"a,b\n1", "record 2 (line 2) has 1 field, but the header has 2 fields"},
        {"a\n\n1\r\n\r\n2,3,4\n", "record 3 (line 5) has 3 fields, but the header has 1 field"},
        {"a,\"b\nc\"\n1,2\n3", "record 3 (line 4) has 1 field, but the header has 2 fields"},
        {"a,b\n1,\"2\n\n3,4\n", "unterminated quoted field starting on line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        auto records = read_all(c.input);
        ASSERT_FALSE(records.ok());
        EXPECT_EQ(records.error(), c.error);
    }
}

// Fields cost a string each however short: a record holds no more of them
// than the limit, or after the first, than the first has.
TEST(CsvReader, HoldsNoMoreFieldsThanItsLimitOrTheHeaders) {
    std::vector<std::string> fields;
    CsvReader wide("a,b,c\n", 2);
    auto first = wide.next(fields);
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "record 1 (line 1) has more than 2 fields");
    EXPECT_TRUE(wide.too_many_fields());
    EXPECT_LE(fields.size(), 2u);

    CsvReader at("a,b\n1,\"2\"\n3,4,5,\"6\n7\"\n", 2);
    ASSERT_TRUE(*at.next(fields));
    ASSERT_TRUE(*at.next(fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"1", "2"}));
    auto longer = at.next(fields);
    ASSERT_FALSE(longer.ok());
    EXPECT_EQ(longer.error(), "record 3 (line 3) has 4 fields, but the header has 2 fields");
    EXPECT_FALSE(at.too_many_fields());
    EXPECT_EQ(fields, (std::vector<std::string>{"3", "4"}));
}

}  // namespace
}  // namespace quorvane::runner
