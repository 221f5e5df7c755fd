#include "core/runner/run_data.h"

#include <gtest/gtest.h>

#include "core/json/record.h"
#include "core/json/value.h"
#include "core/run/run_options.h"

namespace quorvane::runner {
namespace {

using Rows = std::vector<run::DataRow>;

struct Case {
    std::string_view content;
    Rows rows;
};

// The answer is the rows' JSON text, exactly as the rows would write it.
void expect_rows(DataFormat format, const Case& c) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
    auto rows = parse_run_data(c.content, format);
    ASSERT_TRUE(rows.ok()) << rows.error().message();
    EXPECT_EQ(*rows, json::to_compact(c.rows));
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

TEST(ParseRunData, RefusesATablePastItsLimitsWhereverItPassesThem) {
    // At most 6 values, or an answer of at most 40 bytes.
    const DataLimits six_values{6, 1000};
    const DataLimits forty_bytes{1000, 40};
    const std::string values = "a data file can hold at most 6 values (rows times columns)";
    const std::string bytes = "the rows of a data file can take at most 40 bytes";
    struct LimitCase {
        std::string_view content;
        DataFormat format;
        DataLimits limits;
        std::string expected;  // the answer, or the refusal
    };
    const LimitCase cases[] = {
        // Values (rows × columns): under, at and past the limit.
        {"a,b\n1,2\n3,4\n", DataFormat::Csv, six_values, R"([{"a":"1","b":"2"},{"a":"3","b":"4"}])"},
        {"a,b,c\n1,2,3\n4,5,6\n", DataFormat::Csv, six_values, R"([{"a":"1","b":"2","c":"3"},{"a":"4","b":"5","c":"6"}])"},
        {"a,b,c\n1,2,3\n4,5,6\n7,8,9\n", DataFormat::Csv, six_values, values},
        // Refused where the count passes the limit, before the fault further on.
        {"a,b,c\n1,2,3\n4,5,6\n7,8,9\nbroken", DataFormat::Csv, six_values, values},
        // Equal names are one column of the rows.
        {"a,a,b\n1,2,3\n4,5,6\n7,8,9\n", DataFormat::Csv, six_values, R"([{"a":"2","b":"3"},{"a":"5","b":"6"},{"a":"8","b":"9"}])"},
        // A header wider than the limit, rows or not.
        {"a,b,c,d,e,f\n", DataFormat::Csv, six_values, "[]"},
        {"a,b,c,d,e,f,g\n", DataFormat::Csv, six_values, values},
        {R"([{"a":1,"b":2},{"c":3},{"e":5,"f":6}])", DataFormat::Json, six_values, R"([{"a":"1","b":"2"},{"c":"3"},{"e":"5","f":"6"}])"},
        {R"([{"a":1,"b":2},{"c":3,"d":4},{"e":5,"f":6}])", DataFormat::Json, six_values,
         R"([{"a":"1","b":"2"},{"c":"3","d":"4"},{"e":"5","f":"6"}])"},
        {R"([{"a":1,"b":2},{"c":3,"d":4},{"e":5,"f":6},{"g":7}])", DataFormat::Json, six_values, values},
        {R"([{"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7}, x])", DataFormat::Json, six_values, values},
        {R"([{"a":1,"a":2,"a":3,"a":4,"a":5,"a":6,"a":7}])", DataFormat::Json, six_values, R"([{"a":"7"}])"},
        // Bytes of the answer: at the limit, and one past.
        {"k\n123456789012345678901234567890", DataFormat::Csv, forty_bytes, R"([{"k":"123456789012345678901234567890"}])"},
        {"k\n1234567890123456789012345678901", DataFormat::Csv, forty_bytes, bytes},
        {R"([{"k":"123456789012345678901234567890"}])", DataFormat::Json, forty_bytes, R"([{"k":"123456789012345678901234567890"}])"},
        {R"([{"k":"1234567890123456789012345678901"}])", DataFormat::Json, forty_bytes, bytes},
        // Every row repeats the names: a file of 20 bytes, an answer of 49.
        {"kkkkkkkkkkkkkkk\n1\n2\n", DataFormat::Csv, forty_bytes, bytes},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.content)));
        auto rows = parse_run_data(c.content, c.format, c.limits);
        EXPECT_EQ(rows.ok() ? *rows : rows.error().message(), c.expected);
    }
}

TEST(ParseRunData, NamesItsLimitsInTheirUnits) {
    std::string wide = "k";
    for (std::size_t i = 0; i < kMaxDataValues; ++i)
        wide += ",k";
    EXPECT_EQ(error_of(wide, DataFormat::Csv), "a data file can hold at most 1000000 values (rows times columns)");
    const std::string three_mib = "k\n" + std::string(std::size_t{3} << 20, 'x');
    auto refused = parse_run_data(three_mib, DataFormat::Csv, {kMaxDataValues, std::size_t{2} << 20});
    EXPECT_EQ(refused.ok() ? "no error" : refused.error().message(), "the rows of a data file can take at most 2 MiB");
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
