#include "core/runner/run_data.h"

#include <gtest/gtest.h>

#include "core/json/value.h"

namespace quorvane::runner {
namespace {

using Rows = std::vector<run::DataRow>;

struct Case {
    std::string_view content;
    Rows rows;
};

void expect_rows(DataFormat format, const Case& c) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
    auto rows = parse_run_data(c.content, format);
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    EXPECT_EQ(*rows, c.rows);
}

std::string error_of(std::string_view content, DataFormat format) {
    auto rows = parse_run_data(content, format);
    return rows.ok() ? "no error" : rows.error().message();
}

TEST(ParseRunData, ReadsCsvRowsUnderTheHeader) {
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "b,a\r\n1,2\n\n",
         {{{"a", "2"}, {"b", "1"}}}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"only,header\r\n", {}},
        {" k ,v\n\n1,\n\r\n,2", {{{" k ", "1"}, {"v", ""}}, {{" k ", ""}, {"v", "2"}}}},
        {"k,k,x\n1,2,3", {{{"k", "2"}, {"x", "3"}}}},
        {"k\n\"a,b\"\n\"l1\nl2\"\n\"say \"\"x\"\"\"",
         {{{"k", "a,b"}}, {{"k", "l1\nl2"}}, {{"k", "say \"x\""}}}},
        // Only a leading mark is removed.
        {"k\n\xEF\xBB\xBFv", {{{"k", "\xEF\xBB\xBFv"}}}},
    };
    for (const Case& c : cases)
        expect_rows(DataFormat::Csv, c);
}

TEST(ParseRunData, ReadsJsonObjectsAsTextRows) {
    const Case cases[] = {
        {"[]", {}},
        {" \t\r\n[ {} ]\n", {{}}},
        {R"([{"n":3,"neg":-7,"big":18446744073709551615,"f":3.0,"g":1.5,"e":1e20,"z":-0.0,"t":0.1}])",
         {{{"n", "3"},
           {"neg", "-7"},
           {"big", "18446744073709551615"},
           {"f", "3"},
           {"g", "1.5"},
           {"e", "1e20"},
           {"z", "-0"},
           {"t", "0.1"}}}},
        {R"([{"s":"x y","u":"\u00e9","nul":null,"yes":true,"no":false}])",
         {{{"s", "x y"}, {"u", "\xC3\xA9"}, {"nul", ""}, {"yes", "true"}, {"no", "false"}}}},
        // Nested values are compact JSON with members in key order.
        {R"([{"o":{ "b" : [1, 2.0, "x"], "a" : {} }, "arr":[ ]}])",
         {{{"o", R"({"a":{},"b":[1,2.0,"x"]})"}, {"arr", "[]"}}}},
        // Rows keep their own keys; a repeated key keeps its last value.
        {R"([{"a":"1","a":"2"},{"b":"3"}])", {{{"a", "2"}}, {{"b", "3"}}}},
    };
    for (const Case& c : cases)
        expect_rows(DataFormat::Json, c);
}

TEST(ParseRunData, ReportsEachKindOfFailure) {
    const std::string not_array = "a JSON data file must be an array of objects";
    EXPECT_EQ(error_of("{}", DataFormat::Json), not_array);
    EXPECT_EQ(error_of("[{}, 1, {]", DataFormat::Json).substr(0, 14), "invalid JSON: ");
    EXPECT_EQ(error_of("[1]", DataFormat::Json), not_array);
    EXPECT_EQ(error_of("\"rows\"", DataFormat::Json), not_array);
    EXPECT_EQ(error_of("[{}] x", DataFormat::Json), "invalid JSON: trailing characters at line 1 column 6");
    EXPECT_EQ(error_of("\xEF\xBB\xBF[]", DataFormat::Json).substr(0, 14), "invalid JSON: ");
    EXPECT_EQ(error_of("", DataFormat::Json), "invalid JSON: EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(error_of("a,b\n1", DataFormat::Csv),
              "invalid CSV: record 2 (line 2) has 1 field, but the header has 2 fields");
    EXPECT_EQ(error_of("a\n\"1", DataFormat::Csv),
              "invalid CSV: unterminated quoted field starting on line 2");
}

TEST(ParseRunData, ReadsTheFormatArgument) {
    auto format = [](std::string_view text) -> std::string {
        auto value = json::parse_value(text);
        if (!value.ok()) return "bad test input";
        auto read = json::from_value<DataFormat>(*value);
        if (!read.ok()) return read.error().message;
        return *read == DataFormat::Csv ? "csv" : "json";
    };
    EXPECT_EQ(format(R"("csv")"), "csv");
    EXPECT_EQ(format(R"({"json":null})"), "json");
    EXPECT_EQ(format(R"("xml")"), "unknown variant `xml`, expected `csv` or `json`");
    EXPECT_EQ(format(R"("CSV")"), "unknown variant `CSV`, expected `csv` or `json`");
    EXPECT_EQ(format(R"({"csv":null,"json":null})"), "invalid value: map, expected map with a single key");
    EXPECT_EQ(format(R"({"csv":1})"), "invalid type: integer `1`, expected unit");
    EXPECT_EQ(format("0"), "invalid type: integer `0`, expected string or map");
}

}  // namespace
}  // namespace quorvane::runner
