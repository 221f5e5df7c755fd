// A project's suite list and the last run each suite carries.

#include <gtest/gtest.h>

#include <string>

#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;
using testing::Case;
using testing::outcome;

// One entry: `front` spliced in before the twelve required members, of
// which the one keyed `drop` is left out.
std::string entry(std::string_view front = "", std::string_view drop = "") {
    // Values are raw JSON text with @A to @C still in them; members() resolves these in the table
    // and in `front` alike. A non-empty `front` must end with a comma, and the braces are added
    // here.
    static const testing::Member required[] = {
        {"id", "\"@A\""},    {"workspaceId", "\"@B\""}, {"projectId", "\"@C\""}, {"name", "\"n\""},
        {"iterations", "1"}, {"delayMs", "0"},          {"enabled", "false"},      {"recipients", "[]"},
        {"notify", "\"always\""}, {"version", "2"},   {"updatedBy", "\"@A\""},   {"updatedAt", "\"2024-05-01T10:00:00Z\""},
    };
    return "{" + testing::members(required, front, drop) + "}";
}

// The written form of a plain entry(): the twelve required keys plus environmentId, requestIds,
// schedule, nextRunAt and lastRun as null, seventeen in declared order.
const std::string kWritten =
    ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","name":"n","environmentId":null,"requestIds":null,)"
        R"("iterations":1,"delayMs":0,"schedule":null,"enabled":false,"recipients":[],"notify":"always",)"
        R"("nextRunAt":null,"lastRun":null,"version":2,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"})");

// Each body is a whole list, and a bad entry fails it even when a good one stands before it.
TEST(SuiteSummaries, EntriesAndTheirFaults) {
    // Left without its closing bracket, so that the cases can end, cut or extend it. Cutting at
    // the last comma drops updatedAt and leaves sixteen elements.
    const std::string seventeen =
        ids(R"(["@A","@B","@C","n",null,null,1,0,null,false,[],"always",null,null,2,"@A","2024-05-01T10:00:00Z")");
    // Faults in a value or a repeated key are raised as they are met, and missing keys only at the
    // end of the object. So a bad iterations value in `front` is reported before the good one
    // behind it could count as a duplicate, and a second delayMs is reported although iterations
    // is missing. The same holds inside lastRun: a null status comes before the missing id, and
    // ["x"] fails on its id before its length.
    const Case cases[] = {
        {"[]", "ok"},
        {"[" + entry() + "," + entry(R"("data":[{"a":"b"}],"x":null,)") + "]", "ok"},
        {"[" + seventeen + "]]", "ok"},
        {"[" + seventeen.substr(0, seventeen.rfind(',')) + "]]",
         "invalid length 16, expected struct SuiteSummary with 17 elements"},
        {"[" + seventeen + ",1]]", "trailing characters"},
        {"[" + entry(R"("ID":"@A",)", "id") + "]", "missing field `id`"},
        {"[" + entry(R"("delayMs":0,)", "iterations") + "]", "duplicate field `delayMs`"},
        {"[" + entry(R"("name":"m",)") + "]", "duplicate field `name`"},
        {"[" + entry(R"("version":-1,)", "version") + "]", "ok"},
        {"[" + entry(R"("iterations":4294967296,)") + "]", "invalid value: integer `4294967296`, expected u32"},
        {"[" + entry(R"("iterations":-1,)") + "]", "invalid value: integer `-1`, expected u32"},
        {"[" + entry(R"("version":1.5,)") + "]", "invalid type: floating point `1.5`, expected i64"},
        {"[" + entry(R"("recipients":null,)") + "]", "invalid type: null, expected a sequence"},
        {"[" + entry(R"("notify":null,)") + "]", "expected value"},
        {"[" + entry(R"("notify":{"always":null,"never":null},)") + "]", "expected value"},
        {"[" + entry(R"("notify":{"Always":null},)") + "]",
         "unknown variant `Always`, expected one of `everyFailure`, `onChange`, `always`, `never`"},
        {"[" + entry(R"("lastRun":{},)") + "]", "missing field `id`"},
        {"[" + entry(R"("lastRun":{"status":null},)") + "]", "expected value"},
        {"[" + entry(R"("lastRun":["x"],)") + "]", "UUID parsing failed: invalid character: found `x` at 1"},
        {"[" + entry(ids(R"("lastRun":["@A","passed",null],)")) + "]",
         "invalid length 3, expected struct LastRun with 4 elements"},
        {"[" + entry() + ",5]", "invalid type: integer `5`, expected struct SuiteSummary"},
        {"[" + entry() + R"(,"x"])", "invalid type: string \"x\", expected struct SuiteSummary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_suite_summaries(c.input)), c.expected);
    }
    // Missing keys are named in field order, whatever the text's order.
    EXPECT_EQ(outcome(decode_suite_summaries(
                  ids(R"([{"updatedAt":"2024-05-01T10:00:00Z","name":"n","enabled":false,"id":"@A"}])"))),
              "missing field `workspaceId`");
    // Both iterations and delayMs are missing, and iterations is named because it is declared
    // first. environmentId and requestIds come earlier still, but they are optional and are passed
    // over.
    EXPECT_EQ(outcome(decode_suite_summaries(
                  ids(R"([{"id":"@A","workspaceId":"@B","projectId":"@C","name":"n","enabled":false,)"
                      R"("recipients":[],"notify":"always","version":2,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"}])"))),
              "missing field `iterations`");
}

// Optional keys stay visible as null, while keys the list does not know, data among them, are read
// past and not written.
TEST(SuiteSummaries, WrittenWithSeventeenKeysNoneAsNull) {
    struct Written {
        std::string input;
        std::string output;
    };
    // A null requestIds and an empty one stay distinct, since [] must not turn into null. In the
    // third list 09:00 at -01:00 becomes 10:00Z, {"passed":null} becomes "passed", and lastRun
    // gains its absent finishedAt and summary as null. "@daily" passes through ids() unchanged
    // because only @A, @B and @C in capitals are replaced.
    const Written cases[] = {
        {"[" + entry(R"("data":[],"requestIds":null,)") + "]", "[" + kWritten + "]"},
        {"[" + entry(R"("requestIds":[],"x":1,"version":-1,)", "version") + "]",
         ids(R"([{"id":"@A","workspaceId":"@B","projectId":"@C","name":"n","environmentId":null,"requestIds":[],)"
             R"("iterations":1,"delayMs":0,"schedule":null,"enabled":false,"recipients":[],"notify":"always",)"
             R"("nextRunAt":null,"lastRun":null,"version":-1,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"}])")},
        {"[" + entry(R"("lastRun":{"id":"@B","status":{"passed":null}},"nextRunAt":"2024-05-01T09:00:00-01:00",)") +
             "," + entry(R"("environmentId":"@C","schedule":"@daily",)") + "]",
         ids(R"([{"id":"@A","workspaceId":"@B","projectId":"@C","name":"n","environmentId":null,"requestIds":null,)"
             R"("iterations":1,"delayMs":0,"schedule":null,"enabled":false,"recipients":[],"notify":"always",)"
             R"("nextRunAt":"2024-05-01T10:00:00Z","lastRun":{"id":"@B","status":"passed","finishedAt":null,)"
             R"("summary":null},"version":2,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"},)"
             R"({"id":"@A","workspaceId":"@B","projectId":"@C","name":"n","environmentId":"@C","requestIds":null,)"
             R"("iterations":1,"delayMs":0,"schedule":"@daily","enabled":false,"recipients":[],"notify":"always",)"
             R"("nextRunAt":null,"lastRun":null,"version":2,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"}])")},
        {"[]", "[]"},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.input);
        auto list = decode_suite_summaries(c.input);
        // Leaves the test on a failed read, because the next line dereferences the list.
        ASSERT_TRUE(list.ok()) << list.error().text();
        EXPECT_EQ(json::to_compact(*list), c.output);
    }
}

}  // namespace
}  // namespace quorvane::server::records
