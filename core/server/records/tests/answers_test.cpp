// What every whole-body reader requires of a body around its record, and
// the value kinds that the records share, read and written back.

#include <gtest/gtest.h>

#include <string>

#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;
using testing::Case;
using testing::outcome;

// nested(2) gives [[1]], two levels deep, since the number inside adds none. The count must not be
// negative: it is cast to an unsigned size.
std::string nested(int levels, std::string_view inner = "1") {
    return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(levels), ']');
}

const std::string kStarted = ids(R"({"runId":"@A"})");

// Only space, tab, line feed and carriage return count as whitespace. A form feed fails on both
// sides: before the value as "expected value", after it as "trailing characters".
TEST(Answers, OneValueWithWhitespaceAroundIt) {
    // The NUL comes from std::string(1, '\0') because appending it as a literal would add nothing.
    // The last case avoids a raw string so that \xFF becomes a real byte, which is never valid
    // UTF-8.
    const Case cases[] = {
        {" \t\r\n" + kStarted + "\n\t \r", "ok"},
        {"", "EOF while parsing a value"},
        {" \n\t", "EOF while parsing a value"},
        {kStarted + kStarted, "trailing characters"},
        {kStarted + " x", "trailing characters"},
        {kStarted + std::string(1, '\0'), "trailing characters"},
        {kStarted + "\f", "trailing characters"},
        {"\xEF\xBB\xBF" + kStarted, "expected value"},
        {"\f" + kStarted, "expected value"},
        {ids(R"({"runId":"@A",})"), "trailing comma"},
        {ids(R"({"runId":"@A" "x":1})"), "expected `,` or `}`"},
        {ids(R"({runId:"@A"})"), "key must be a string"},
        {ids(R"({"runId":"@A","x":[1,}])"), "expected value"},
        {ids(R"({"runId":"@A","x":tru})"), "expected ident"},
        {ids(R"({"runId":"@A","x":01})"), "invalid number"},
        {ids(R"({"runId":"@A")"), "EOF while parsing an object"},
        {ids(R"(["@A")"), "EOF while parsing a list"},
        // A skipped value must still be well-formed JSON.
        {ids(R"({"runId":"@A","x":{"a":}})"), "expected value"},
        {ids(R"({"runId":"@A","x":"\q"})"), "invalid escape"},
        {"{\"runId\":\"" + std::string(testing::kA) + "\",\"x\":\"\xFF\"}", "invalid unicode code point"},
    };
    for (const Case& c : cases) {
        // gtest's printer shows control characters and the NUL as escapes in a failure message.
        SCOPED_TRACE(::testing::PrintToString(c.input));
        EXPECT_EQ(outcome(decode_run_started(c.input)), c.expected);
    }
    // The table compares messages without a position, so one is checked here. Columns count from
    // 1: two spaces, the seven characters of the quoted key, the colon and a space put the 5 at
    // column 12.
    auto positioned = decode_run_started("{\n  \"runId\": 5\n}");
    ASSERT_FALSE(positioned.ok());
    EXPECT_EQ(positioned.error().text(), "invalid type: integer `5`, expected a formatted UUID string at line 2 column 12");
}

TEST(Answers, ADocumentNestsAsDeepAsTheStoreTakesOneAndNoDeeperExceptInSkippedValues) {
    // The record's object counts as the first level; the document itself
    // may nest as deep as the store reads one.
    const int stored = json::ReadOptions{}.max_depth;
    auto doc = [](const std::string& value) { return ids(R"({"id":"@A","workspaceId":"@B","version":1,"doc":)") + value + "}"; };
    // nested(stored) makes stored + 1 levels with the record's object and still passes; one array
    // more fails. 100000 levels fail under doc but pass under an unknown key, so skipping a value
    // must not apply the limit.
    const Case cases[] = {
        {doc(nested(stored - 1)), "ok"},
        {doc(nested(stored)), "ok"},
        {doc(nested(stored + 1)), "recursion limit exceeded"},
        {doc(nested(100000)), "recursion limit exceeded"},
        {ids(R"({"id":"@A","workspaceId":"@B","version":1,"doc":null,"extra":)") + nested(100000) + "}",
         "ok"},
    };
    for (const Case& c : cases) {
        // Cut because the deepest bodies are over 200000 characters long.
        SCOPED_TRACE(c.input.substr(0, 80));
        EXPECT_EQ(outcome(decode_remote_doc(c.input)), c.expected);
    }
}

TEST(Answers, IntegerKinds) {
    struct Version {
        std::string text;
        std::string expected;
    };
    // Both ends of the signed 64-bit range pass. One above the top still fits an unsigned 64-bit
    // integer and is reported as an integer; one below the bottom fits neither, so it is reported
    // as a rounded floating point number. 3.0 and 1e3 are whole, but their spelling makes them
    // floating point.
    const Version versions[] = {
        {"-1", "ok"},
        {"9223372036854775807", "ok"},
        {"-9223372036854775808", "ok"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        {"-9223372036854775809", "invalid type: floating point `-9223372036854776000.0`, expected i64"},
        {"18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected i64"},
        {"3.0", "invalid type: floating point `3.0`, expected i64"},
        {"1e3", "invalid type: floating point `1000.0`, expected i64"},
        {"\"5\"", "invalid type: string \"5\", expected i64"},
        {"null", "invalid type: null, expected i64"},
        {"true", "invalid type: boolean `true`, expected i64"},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.text);
        auto body = ids(R"({"id":"@A","version":)") + v.text + "}";
        // The outer version is fixed at 1, so a failure can only come from the environment's
        // version under test.
        auto moved = decode_moved_project(ids(R"({"workspaceId":"@B","version":1,"environments":[)") + body + "]}");
        EXPECT_EQ(outcome(moved), v.expected);
        if (moved.ok()) {
            // The element was built in compact form with id before version, so writing it back
            // must give the same text, digits included.
            EXPECT_EQ(json::to_compact(moved->environments), "[" + body + "]");
        }
    }
}

TEST(Answers, UuidAndDateTimeKindsAreWrittenInOneForm) {
    struct Form {
        std::string id;
        std::string updated_at;
        std::string expected;  // the id and time as written back, or the failure
    };
    // Times are turned to UTC: 12:00 at +05:30 becomes 06:30Z. The bytes E2 88 92 are the minus
    // sign U+2212, so that time moves from 12:00 to 13:00Z; its literal is split because the
    // digits would otherwise join the hex escape. Fractions are written with three, six or nine
    // digits, a zero fraction with none. In the id failures groups count from 0, characters from
    // 1.
    const Form forms[] = {
        {"0190A000-0000-7000-8000-0000000000A1", "2024-05-01T12:00:00+02:00",
         "0190a000-0000-7000-8000-0000000000a1 2024-05-01T10:00:00Z"},
        {"{0190a000-0000-7000-8000-0000000000a1}", "2024-05-01t12:00:00+02:00",
         "0190a000-0000-7000-8000-0000000000a1 2024-05-01T10:00:00Z"},
        {"urn:uuid:0190a000-0000-7000-8000-0000000000a1", "2024-05-01 12:00:00z",
         "0190a000-0000-7000-8000-0000000000a1 2024-05-01T12:00:00Z"},
        {"0190a0000000700080000000000000a1", "2024-05-01T12:00:00 UTC",
         "0190a000-0000-7000-8000-0000000000a1 2024-05-01T12:00:00Z"},
        {"00000000-0000-0000-0000-000000000000", "2024-05-01T12:00:00+05:30",
         "00000000-0000-0000-0000-000000000000 2024-05-01T06:30:00Z"},
        {testing::kA.data(), "2024-05-01T12:00:00\xE2\x88\x92" "0100",
         std::string(testing::kA) + " 2024-05-01T13:00:00Z"},
        {testing::kA.data(), "2024-05-01T12:00:00.12Z", std::string(testing::kA) + " 2024-05-01T12:00:00.120Z"},
        {testing::kA.data(), "2024-05-01T12:00:00.000123456Z",
         std::string(testing::kA) + " 2024-05-01T12:00:00.000123456Z"},
        {testing::kA.data(), "2024-05-01T12:00:00.000120Z", std::string(testing::kA) + " 2024-05-01T12:00:00.000120Z"},
        {testing::kA.data(), "2024-05-01T12:00:00.000000Z", std::string(testing::kA) + " 2024-05-01T12:00:00Z"},
        {"0190a000-0000-7000-8000-0000000000a", "2024-05-01T12:00:00Z", "UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
        {"0190a000-0000-7000-8000-0000000000g1", "2024-05-01T12:00:00Z",
         "UUID parsing failed: invalid character: found `g` at 35"},
        {testing::kA.data(), "2024-05-01T12:00:00", "premature end of input"},
        {testing::kA.data(), "2024-05-01", "premature end of input"},
        {testing::kA.data(), "2024-05-01T12:00:00+24:00", "input is out of range"},
        {testing::kA.data(), "2024-02-30T12:00:00Z", "no possible date and time matching input"},
        {testing::kA.data(), "2024-05-01X12:00:00Z", "input contains invalid characters"},
        {testing::kA.data(), "2024-05-01T12:00:00Z x", "trailing input"},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.id + " " + f.updated_at);
        auto page = decode_doc_summaries(R"([{"id":")" + f.id + R"(","workspaceId":")" + std::string(testing::kB) +
                                         R"(","name":"n","version":1,"updatedAt":")" + f.updated_at + "\"}]");
        if (!page.ok()) {
            EXPECT_EQ(page.error().message, f.expected);
            continue;
        }
        ASSERT_EQ(page->size(), 1u);
        std::string written = json::to_compact(page->front().id) + " " + json::to_compact(page->front().updated_at);
        // Each value is written as a JSON string in quotes; neither an id nor a time contains one,
        // so all can go before comparing.
        std::erase(written, '"');
        EXPECT_EQ(written, f.expected);
    }
}

}  // namespace
}  // namespace quorvane::server::records
