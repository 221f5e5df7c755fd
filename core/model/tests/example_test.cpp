/*
 * Pins how saved examples and their requests are read from JSON and written back. Small string
 * builders supply the valid parts of an example, so a row spells out just the members under test,
 * and the shared table runner then compares the outcome on each input kind. The last test goes the
 * other way: it reads an example, serialises it and compares the whole text, which also fixes the
 * defaults and the normal form of timestamps. The failure texts are compared exactly, so rewording
 * a reader's message breaks rows here.
 */
#include <gtest/gtest.h>

#include "core/model/example.h"
#include "core/model/tests/kinds.h"

namespace quorvane::model {
namespace {

using testing::kId;
using testing::Kind;

// The smallest valid request: headers and body are left to their defaults.
const std::string kReq = "{\"method\":\"GET\",\"url\":\"u\"}";
// The rest is pasted in just before the closing brace, so it must be empty or start with a comma.
// It may repeat a member already present, as the row with a second, null request does.
std::string ex(const std::string& rest) {
    return "{\"id\":" + kId + ",\"name\":\"E\",\"request\":" + kReq + rest + "}";
}
const std::string kSaved = ",\"savedAt\":\"2024-05-01T12:00:00Z\"";

// The status must be an integer that fits 16 bits: 0 and 65535 pass, 65536 and -1 fail on value.
// Anything scanned as floating point fails on type, even when it is whole, so 200.0 and 2e2 are
// both refused. For 1e400 the other four kinds must parse the text first and fail there, before
// any record is read; hence "unparsable".
TEST(Example, ReadsAcrossKinds) {
    // An array that is too short reports the position of the first element that is absent and has
    // no default, not its own length. Counting from 0, status is 3, headers 4, body 5 and savedAt
    // 6. With four elements, headers and body are defaulted and savedAt is missed, which gives 6;
    // with three, status is missed at once, which gives 3.
    testing::run_table<Example>({
        {ex(",\"status\":200" + kSaved), "ok"},
        {ex(""), "missing field `status`"},
        {ex(",\"status\":200"), "missing field `savedAt`"},
        {"{\"id\":" + kId + ",\"name\":\"E\"}", "missing field `request`"},
        {"{\"name\":\"E\"" + kSaved + "}", "missing field `id`"},
        {ex(",\"status\":70000" + kSaved), "invalid value: integer `70000`, expected u16"},
        {ex(",\"status\":-1" + kSaved), "invalid value: integer `-1`, expected u16"},
        {ex(",\"status\":200.0" + kSaved), "invalid type: floating point `200.0`, expected u16"},
        {ex(",\"status\":2e2" + kSaved), "invalid type: floating point `200.0`, expected u16"},
        {ex(",\"status\":\"200\"" + kSaved), "invalid type: string \"200\", expected u16"},
        {ex(",\"status\":0" + kSaved), "ok"},
        {ex(",\"status\":65535" + kSaved), "ok"},
        // "-0" is scanned as a double, as the peers that share these texts read it.
        {ex(",\"status\":-0" + kSaved), "invalid type: floating point `-0.0`, expected u16"},
        {ex(",\"status\":65536" + kSaved), "invalid value: integer `65536`, expected u16"},
        {ex(",\"status\":200.5" + kSaved), "invalid type: floating point `200.5`, expected u16"},
        {ex(",\"status\":1e400" + kSaved),
         "number out of range",
         {{Kind::value, "unparsable"},
          {Kind::argument, "unparsable"},
          {Kind::buffered, "unparsable"},
          {Kind::imported, "unparsable"}}},
        {ex(",\"status\":200,\"savedAt\":\"2024-05-01T12:00:00\""), "premature end of input"},
        {ex(",\"status\":200,\"savedAt\":0"),
         "invalid type: integer `0`, expected an RFC 3339 formatted date and time string"},
        {ex(",\"status\":200,\"request\":null" + kSaved),
         "duplicate field `request`",
         {{Kind::value, "invalid type: null, expected struct ExampleRequest"},
          {Kind::argument, "invalid type: null, expected struct ExampleRequest"},
          {Kind::imported, "invalid type: null, expected struct ExampleRequest"}}},
        {"[" + kId + ",\"E\"," + kReq + ",200]", "invalid length 6, expected struct Example with 7 elements"},
        {"[" + kId + ",\"E\"," + kReq + ",200,[],\"\"]",
         "invalid length 6, expected struct Example with 7 elements"},
        {"[" + kId + ",\"E\"," + kReq + "]", "invalid length 3, expected struct Example with 7 elements"},
        {"[" + kId + ",\"E\"," + kReq + ",200,[],\"b\",\"2024-05-01T12:00:00Z\"]", "ok"},
        {"null", "invalid type: null, expected struct Example"},
        {"[" + kId + ",\"E\"," + kReq + ",200,[]]",
         "invalid length 6, expected struct Example with 7 elements"},
        {ex(",\"status\":200,\"headers\":{}" + kSaved), "invalid type: map, expected a sequence"},
        // A faulty status is met before the absent id is noticed.
        {"{\"name\":\"E\",\"request\":" + kReq + ",\"status\":-1" + kSaved + "}",
         "invalid value: integer `-1`, expected u16"},
        {ex(",\"status\":200,\"savedAt\":\"2024-05-01X12:00:00Z\""), "input contains invalid characters"},
        {ex(",\"status\":200,\"savedAt\":\"2024-05-01\""), "premature end of input"},
        {ex(",\"status\":200,\"savedAt\":\"2024-05-01T12:00:00Z x\""), "trailing input"},
        {ex(",\"status\":200,\"savedAt\":\"2024-05-01T12:00:00+02\""), "premature end of input"},
        // Of a faulty body and a faulty status, the first in the source's order.
        {ex(",\"status\":-1,\"body\":1" + kSaved),
         "invalid type: integer `1`, expected a string",
         {{Kind::text, "invalid value: integer `-1`, expected u16"},
          {Kind::buffered, "invalid value: integer `-1`, expected u16"}}},
    });
}

// Method and url are required, headers and body are not. A null body still goes to the body reader
// and fails instead of taking the default.
TEST(ExampleRequest, ReadsAcrossKinds) {
    // An array with one element too many is worded in three ways: direct text stops at the surplus
    // element as trailing characters, while the value tree and the buffered value each report
    // length 5 in their own terms.
    testing::run_table<ExampleRequest>({
        {"{\"method\":\"GET\",\"url\":\"u\"}", "ok"},
        {"{\"url\":\"u\"}", "missing field `method`"},
        {"{\"method\":\"GET\"}", "missing field `url`"},
        {"{\"method\":\"GET\",\"url\":\"u\",\"headers\":{}}", "invalid type: map, expected a sequence"},
        {"{\"method\":\"GET\",\"url\":\"u\",\"body\":null}",
         "invalid type: null, expected internally tagged enum Body"},
        {"[]", "invalid length 0, expected struct ExampleRequest with 4 elements"},
        {"[\"GET\"]", "invalid length 1, expected struct ExampleRequest with 4 elements"},
        {"[\"GET\",\"u\"]", "ok"},
        {"{\"method\":\"GET\",\"url\":\"u\",\"headers\":[[\"h\",\"v\"]]}", "ok"},
        {"[\"GET\",\"u\",[],{\"mode\":\"none\"},1]",
         "invalid length 5, expected fewer elements in array",
         {{Kind::text, "trailing characters"},
          {Kind::buffered, "invalid length 5, expected 4 elements in sequence"},
          {Kind::imported, "invalid length 5, expected 4 elements in sequence"}}},
        // The body reads its tag from the source: an index only in a buffered value.
        {"{\"method\":\"GET\",\"url\":\"u\",\"body\":{\"mode\":1,\"content\":\"x\"}}",
         "invalid type: integer `1`, expected variant identifier",
         {{Kind::buffered, "ok"}, {Kind::imported, "ok"}}},
    });
}

// Reading is lenient about separators, spaces and zone spelling; writing gives one UTC form ending
// in Z.
TEST(Example, WrittenFormAndDateTimes) {
    struct Row {
        std::string saved_at, written;
    };
    // Offsets are subtracted: 12:00 at +02:00 becomes 10:00Z, and 00:30 at +01:00 falls back into
    // the previous month. The spaced row uses a Unicode minus sign; the escape takes exactly four
    // hex digits, so "01" after it is the hour, and 12:00 at -01:30 becomes 13:30Z. Fractions are
    // written with 0, 3, 6 or 9 digits, whichever is the shortest that fits: .5 becomes .500 and
    // seven digits are padded to nine. A tenth digit is lost.
    const Row rows[] = {
        {"2024-05-01T12:00:00+02:00", "2024-05-01T10:00:00Z"},
        {"2024-05-01 12:00:00z", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:00 utc", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:00.5Z", "2024-05-01T12:00:00.500Z"},
        {"2024-05-01T12:00:00.000Z", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:00.1234567Z", "2024-05-01T12:00:00.123456700Z"},
        {"2024-05-01T12:00:00.123456Z", "2024-05-01T12:00:00.123456Z"},
        {"2024-05-01T12:00:00.1234567891Z", "2024-05-01T12:00:00.123456789Z"},
        {" 2024 - 05 - 01T 12 : 00 : 00 \u221201 :: 30 ", "2024-05-01T13:30:00Z"},
        {"2024-05-01T00:30:00+01:00", "2024-04-30T23:30:00Z"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.saved_at);
        Example e;
        // Status comes first and the timestamp last, with kSaved left out, since a second savedAt
        // would be refused as a duplicate on this kind.
        ASSERT_EQ(testing::read_as<Example>(Kind::buffered,
                                            ex(",\"status\":200,\"savedAt\":\"" + r.saved_at + "\""), &e),
                  "ok");
        std::string out;
        serialize_example_compact(e, out);
        // The whole text is compared, so a new, renamed or reordered field must be changed here
        // too. Just the timestamp varies between rows.
        EXPECT_EQ(
            out,
            "{\"id\":\"00000000-0000-0000-0000-0000000000ab\",\"name\":\"E\",\"request\":{\"method\":\"GET\","
            "\"url\":\"u\",\"headers\":[],\"body\":{\"mode\":\"none\"}},\"status\":200,\"headers\":[],"
            "\"body\":\"\",\"savedAt\":\"" +
                r.written + "\"}");
    }
}

}  // namespace
}  // namespace quorvane::model
