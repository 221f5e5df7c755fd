// Run counters and progress events: compact text, and the summary read back
// from JSON text, command arguments and held values.

#include <gtest/gtest.h>

#include <string>

#include "core/run/run_event.h"
#include "core/run/run_event_json.h"
#include "core/run/run_summary.h"
#include "core/run/tests/run_json_harness.h"
#include "core/text/uuid.h"

namespace quorvane::run {
namespace {

using testing::at;
using testing::read_arg;
using testing::read_held_optional_summary;
using testing::read_held_summary;
using testing::read_text;
using testing::write;

// Compared character for character, so member order and the absence of spaces are part of the
// expectation.
constexpr std::string_view kSummaryText =
    R"({"totalRequests":4,"failedRequests":1,"totalTests":3,"failedTests":1,"durationMs":3012})";

// Ties writer and readers together: one text must come out of the writer and give the same summary
// through all three reading routes.
TEST(RunSummaryJson, GoldenTextReadsBackEverywhere) {
    RunSummary summary{4, 1, 3, 1, 3012};
    EXPECT_EQ(write(summary), kSummaryText);
    for (auto read : {read_text<RunSummary>(kSummaryText), read_arg<RunSummary>(kSummaryText),
                      read_held_summary(kSummaryText)}) {
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(*read, summary);
    }
    // Puts the totals and the duration at the top of their ranges. The duration also shows that
    // digits are kept exactly: held as a double, 18446744073709551615 would round up to
    // 18446744073709551616.
    RunSummary widest{4294967295u, 0, 4294967295u, 0, 18446744073709551615u};
    std::string widest_text = write(widest);
    EXPECT_EQ(widest_text,
              R"({"totalRequests":4294967295,"failedRequests":0,"totalTests":4294967295,"failedTests":0,)"
              R"("durationMs":18446744073709551615})");
    auto back = read_text<RunSummary>(widest_text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, widest);
}

// Shared by the held-value table and the text table; the empty-error convention is honoured only
// by the first, since the second expects a failure from each row.
struct HeldCase {
    std::string_view input;
    std::string_view error;  // empty: reads as {1,2,3,4,5}
};

// A suite run's summary is held whole before it is read.
TEST(RunSummaryJson, HeldValues) {
    // Array elements fill the fields in declaration order, while object members match by name, so
    // the reversed object with an unknown member still gives {1,2,3,4,5}. Faults met while going
    // through the members come before missing ones: {"failedRequests":-1} lacks four fields yet
    // reports the bad integer, and a repeated totalTests is reported as a duplicate. The duplicate
    // row depends on the held form keeping repeated keys.
    const HeldCase cases[] = {
        {R"([1,2,3,4,5])", ""},
        {R"({"durationMs":5,"x":{"y":[]},"failedTests":4,"totalTests":3,"failedRequests":2,"totalRequests":1})",
         ""},
        {R"([1,2,3,4])", "invalid length 4, expected struct RunSummary with 5 elements"},
        {R"([1,2,3,4,5,6])", "invalid length 6, expected 5 elements in sequence"},
        {R"({"totalRequests":1,"failedRequests":2,"totalTests":3,"failedTests":4})",
         "missing field `durationMs`"},
        {R"({"totalTests":3,"totalTests":3})", "duplicate field `totalTests`"},
        {R"({"failedRequests":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"durationMs":1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"totalTests":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"durationMs":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"totalTests":"3"})", "invalid type: string \"3\", expected u32"},
        {R"("x")", "invalid type: string \"x\", expected struct RunSummary"},
        {R"(null)", "invalid type: null, expected struct RunSummary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_held_summary(c.input);
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << read.error();
            EXPECT_EQ(*read, (RunSummary{1, 2, 3, 4, 5}));
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error(), c.error);
        }
    }
    // Null, refused for a plain summary in the table above, is a successful read here: the outer
    // result is ok and the optional inside it is empty.
    auto none = read_held_optional_summary("null");
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_FALSE(none->has_value());
    auto some = read_held_optional_summary("[1,2,3,4,5]");
    ASSERT_TRUE(some.ok()) << some.error();
    EXPECT_EQ(*some, (RunSummary{1, 2, 3, 4, 5}));
}

TEST(RunSummaryJson, TextRefusals) {
    // Columns count from 1 and mark where reading stopped, not where the faulty item began. In the
    // -1 row column 16 is the digit after the minus sign, and in the duplicate row column 28 is
    // the closing quote of the second key. Six elements give "trailing characters" at the 6, where
    // the held route reports invalid length 6.
    const HeldCase cases[] = {
        {R"([1,2,3,4])", "invalid length 4, expected struct RunSummary with 5 elements at line 1 column 9"},
        {R"([1,2,3,4,5,6])", "trailing characters at line 1 column 12"},
        {R"({"durationMs":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 16"},
        {R"({"totalTests":3,"totalTests":3})", "duplicate field `totalTests` at line 1 column 28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto read = read_text<RunSummary>(c.input);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.error);
    }
}

// Fixes the envelope of progress events: a type tag followed by data, whose shape depends on the
// event.
TEST(RunEventJson, GoldenTexts) {
    RequestRun run;
    run.request_id = *text::parse_uuid("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    run.request_name = "r";
    // Only the id and name are set above, so the rest shows how untouched fields are written:
    // empty lists as [], absent values as null and the body as mode none. None of them is dropped
    // from the text.
    const std::string run_text =
        R"({"requestId":"0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b","requestName":"r",)"
        R"("prepared":{"method":"","url":"","headers":[],"body":{"mode":"none"}},"response":null,"error":null,)"
        R"("tests":[],"console":[],"preScriptError":null,"testScriptError":null})";
    // The iteration number is the data itself, with no object around it, unlike the finished
    // request below, which pairs its iteration with the run.
    EXPECT_EQ(write(RunEvent(IterationStarted{0})), R"({"type":"iterationStarted","data":0})");
    EXPECT_EQ(write(RunEvent(RequestFinished{2, run})),
              R"({"type":"requestFinished","data":{"iteration":2,"run":)" + run_text + "}}");
    // The tag is "finished", not a form of the type's name, and the summary's members sit directly
    // under data.
    EXPECT_EQ(write(RunEvent(RunFinished{RunSummary{1, 0, 0, 0, 7}})),
              R"({"type":"finished","data":{"totalRequests":1,"failedRequests":0,"totalTests":0,)"
              R"("failedTests":0,"durationMs":7}})");
    // The run id contains quotes to show that it is escaped when placed in the payload; the event
    // is nested as an object, not as a quoted string.
    EXPECT_EQ(run_event_payload_json("run \"1\"", RunEvent(IterationStarted{3})),
              R"({"runId":"run \"1\"","event":{"type":"iterationStarted","data":3}})");
}

}  // namespace
}  // namespace quorvane::run
