// Suite definitions: the settings read from the interface's argument and
// sent to the server as a value tree, and the server's suite with the
// settings' keys among its own.

#include <gtest/gtest.h>

#include <string>

#include "core/model/tests/kinds.h"
#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using KindCase = model::testing::Case;
using model::testing::Kind;
using model::testing::run_table;
using testing::ids;
using testing::outcome;

// Covers suite settings in both directions and the full suite that contains them. Settings are
// first read from a parsed value tree, then turned by suite_input_body() into the tree whose
// compact text is checked. The full suite is read from text by decode_suite, which takes its own
// keys and leaves the rest for the settings, so the same setting can fail with another message or
// be judged by another rule there. This constant holds the seven required settings; environmentId,
// requestIds and schedule are optional and left out.
constexpr std::string_view kRequired =
    R"({"name":"x","iterations":1,"data":[],"delayMs":0,"enabled":true,"recipients":[],"notify":"never"})";

// Removes the closing brace and appends `members`, which must not be empty. A key that repeats a
// required one replaces it, because the parsed tree keeps the last value, so cases can override a
// setting without removing it first.
std::string input_with(std::string_view members) {
    std::string text(kRequired);
    text.pop_back();
    return text + "," + std::string(members) + "}";
}

// The input is a tree before it is settings, so repeated keys are already settled and no case
// expects a duplicate error.
TEST(SuiteInputs, TheArgumentReadsAsAValueTree) {
    const std::string never =
        "unknown variant `Never`, expected one of `everyFailure`, `onChange`, `always`, `never`";
    // iterations may be 0 and delayMs may reach 4294967295, the largest u32, but 1.0 is refused
    // even though it is whole. {"never":null} is accepted as the name alone, while {"never":{}} is
    // not. An array must have exactly ten elements, and an eleventh is reported by length, since a
    // tree knows its size.
    run_table<SuiteInput>(
        {
            {std::string(kRequired), "ok"},
            {input_with(R"("requestIds":[],"environmentId":null,"schedule":"30 7 * * 1-5","other":[1])"), "ok"},
            {R"({"iterations":1,"delayMs":0,"enabled":true,"recipients":[],"notify":"never"})",
             "missing field `name`"},
            {R"({"name":"","iterations":0,"data":[{}],"delayMs":4294967295,"enabled":false,"recipients":["a@x.test"],)"
             R"("notify":{"never":null}})",
             "ok"},
            {input_with(R"("data":[{"a":1}])"), "invalid type: integer `1`, expected a string"},
            {input_with(R"("data":[["a","1"]])"), "invalid type: sequence, expected a map"},
            {input_with(R"("data":null)"), "invalid type: null, expected a sequence"},
            {input_with(R"("iterations":-1)"), "invalid value: integer `-1`, expected u32"},
            {input_with(R"("delayMs":4294967296)"), "invalid value: integer `4294967296`, expected u32"},
            {input_with(R"("iterations":1.0)"), "invalid type: floating point `1.0`, expected u32"},
            {input_with(R"("notify":"Never")"), never},
            {input_with(R"("notify":{})"), "invalid value: map, expected map with a single key"},
            {input_with(R"("notify":5)"), "invalid type: integer `5`, expected string or map"},
            {input_with(R"("notify":{"never":{}})"), "invalid type: map, expected unit"},
            {input_with(R"("requestIds":["x"])"), "UUID parsing failed: invalid character: found `x` at 1"},
            {input_with(R"("environmentId":7)"), "invalid type: integer `7`, expected a formatted UUID string"},
            {input_with(R"("recipients":[null])"), "invalid type: null, expected a string"},
            // Keys come in byte order: of two bad values, delayMs is met before name.
            {input_with(R"("name":1,"delayMs":"0")"), "invalid type: string \"0\", expected u32"},
            {R"("x")", "invalid type: string \"x\", expected struct SuiteInput"},
            {"null", "invalid type: null, expected struct SuiteInput"},
            {"true", "invalid type: boolean `true`, expected struct SuiteInput"},
            {R"(["x",null,null,1,[],0,null,true,[],"never"])", "ok"},
            {R"(["x",null,null,1,[],0,null,true,[]])", "invalid length 9, expected struct SuiteInput with 10 elements"},
            {R"(["x",null,null,1,[],0,null,true,[],"never",1])",
             "invalid length 11, expected fewer elements in array"},
        },
        {Kind::value, Kind::argument});
}

// The body is written from a value tree, so its keys are sorted by byte instead of following the
// declared order: data comes before delayMs, and name after iterations.
TEST(SuiteInputs, TheBodyHoldsEveryKeyInByteOrder) {
    struct Body {
        std::string input;
        std::string body;
    };
    // Absent optional settings are sent as null, while an empty requestIds stays []. The sorting
    // reaches into the data rows too: z, a, a comes out as a, z, with the later value "3" kept for
    // a. The braces around the environment id are accepted on reading and dropped on writing.
    const Body cases[] = {
        {std::string(kRequired),
         R"({"data":[],"delayMs":0,"enabled":true,"environmentId":null,"iterations":1,"name":"x","notify":"never",)"
         R"("recipients":[],"requestIds":null,"schedule":null})"},
        {input_with(ids(R"("requestIds":[],"environmentId":"{@A}","schedule":"0 * * * *","notify":"onChange",)"
                        R"("data":[{"z":"1","a":"2","a":"3"},{}])")),
         ids(R"({"data":[{"a":"3","z":"1"},{}],"delayMs":0,"enabled":true,"environmentId":"@A","iterations":1,)"
             R"("name":"x","notify":"onChange","recipients":[],"requestIds":[],"schedule":"0 * * * *"})")},
    };
    for (const Body& c : cases) {
        SCOPED_TRACE(c.input);
        // json::argument looks the settings up by name, so the tree is placed under "input", the
        // same key that is passed below.
        auto args = json::Value::object();
        args["input"] = *json::parse_value(c.input);
        auto input = json::argument<SuiteInput>(args, "create_suite", "input");
        ASSERT_TRUE(input.ok()) << input.error().text();
        EXPECT_EQ(json::to_compact_text(suite_input_body(*input)), c.body);
    }
}

// A suite as the server answers it: its own keys, the settings among them.
std::string suite_answer(std::string_view extra = "") {
    // `extra` goes after the last key and must begin with a comma. ids() is not applied to it, so
    // callers wrap it themselves when it holds a placeholder.
    return ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","name":"Nightly","iterations":2,"data":[],)"
               R"("delayMs":10,"enabled":true,"recipients":["ops@x.test"],"notify":"everyFailure",)"
               R"("version":5,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z")") +
           std::string(extra) + "}";
}

// Unlike the settings argument, the suite is read from text, so a repeated key is an error for the
// suite's own keys and for the settings alike.
TEST(Suites, SettingsAreReadFromTheKeysTheSuiteLeaves) {
    // Some cases edit the text in place, and the replaced lengths must match it: 12 characters for
    // "version":5, with its comma and 14 for "everyFailure" with its quotes. Positions found in
    // the plain answer also hold when something is added, because additions come at the end.
    // "Name" is another key than "name", so it is ignored and makes no duplicate.
    const KindCase cases[] = {
        {suite_answer(), "ok"},
        {suite_answer(R"(,"stats":{"a":[1,{"b":null}]},"Name":"x")"), "ok"},
        {suite_answer(R"(,"nextRunAt":null,"lastRun":null,"schedule":null,"requestIds":null)"), "ok"},
        {suite_answer(ids(R"(,"id":"@A")")), "duplicate field `id`"},
        {suite_answer(R"(,"name":"Nightly")"), "duplicate field `name`"},
        {suite_answer(R"(,"version":5)"), "duplicate field `version`"},
        // The suite's own fields are settled first, then the settings.
        {ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"})"),
         "missing field `version`"},
        {ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","version":1,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"})"),
         "missing field `name`"},
        {suite_answer(R"(,"version":3.0)").replace(suite_answer().find(R"("version":5,)"), 12, ""),
         "invalid type: floating point `3.0`, expected i64"},
        {suite_answer(R"(,"lastRun":{})"), "missing field `id`"},
        {suite_answer(R"(,"nextRunAt":"soon")"), "input contains invalid characters"},
        {suite_answer().replace(suite_answer().find(R"("everyFailure")"), 14, R"("Never")"),
         "unknown variant `Never`, expected one of `everyFailure`, `onChange`, `always`, `never`"},
        // Read from held values, the settings' enumeration also takes an empty object for null,
        // and refuses other kinds with the held values' texts.
        {suite_answer().replace(suite_answer().find(R"("everyFailure")"), 14, R"({"never":{}})"), "ok"},
        {suite_answer().replace(suite_answer().find(R"("everyFailure")"), 14, "3"),
         "invalid type: integer `3`, expected string or map"},
        {suite_answer().replace(suite_answer().find(R"(2,)"), 1, "null"), "invalid type: null, expected u32"},
        {"[]", "invalid type: sequence, expected struct Suite"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.input);
        // Only the input and expected text of each case are used here; the body goes straight to
        // decode_suite and not through run_table.
        EXPECT_EQ(outcome(decode_suite(c.input)), c.all);
    }
}

TEST(Suites, WrittenWithEighteenKeysInOrder) {
    // "stats" is a key that neither the suite nor its settings know, so it must not appear in the
    // written text.
    auto bare = decode_suite(suite_answer(R"(,"stats":{"a":1})"));
    ASSERT_TRUE(bare.ok()) << bare.error().text();
    // The ten settings are written between projectId and nextRunAt, so reading them in a separate
    // step leaves no trace in the order. data is included, which the entries of a suite list leave
    // out.
    EXPECT_EQ(json::to_compact(*bare),
              ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","name":"Nightly","environmentId":null,)"
                  R"("requestIds":null,"iterations":2,"data":[],"delayMs":10,"schedule":null,"enabled":true,)"
                  R"("recipients":["ops@x.test"],"notify":"everyFailure","nextRunAt":null,"lastRun":null,)"
                  R"("version":5,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"})"));

    // The added keys come after the required ones, and those inside lastRun are reversed, so the
    // expected order below cannot come from the input.
    auto full = decode_suite(suite_answer(ids(
        R"(,"lastRun":{"summary":{"totalRequests":3,"failedRequests":1,"totalTests":4,"failedTests":0,"durationMs":99},)"
        R"("status":"failed","id":"@B"},"nextRunAt":"2024-05-02T07:30:00+00:00","schedule":"30 7 * * *",)"
        R"("requestIds":["@C"],"environmentId":"@B")")));
    ASSERT_TRUE(full.ok()) << full.error().text();
    // The +00:00 offset is written as Z, and lastRun shows finishedAt as null because the input
    // did not give it.
    EXPECT_EQ(json::to_compact(*full),
              ids(R"({"id":"@A","workspaceId":"@B","projectId":"@C","name":"Nightly","environmentId":"@B",)"
                  R"("requestIds":["@C"],"iterations":2,"data":[],"delayMs":10,"schedule":"30 7 * * *","enabled":true,)"
                  R"("recipients":["ops@x.test"],"notify":"everyFailure","nextRunAt":"2024-05-02T07:30:00Z",)"
                  R"("lastRun":{"id":"@B","status":"failed","finishedAt":null,"summary":{"totalRequests":3,)"
                  R"("failedRequests":1,"totalTests":4,"failedTests":0,"durationMs":99}},)"
                  R"("version":5,"updatedBy":"@A","updatedAt":"2024-05-01T10:00:00Z"})"));
    // Reading the written text back must give an equal suite, so no setting or nested summary
    // value is lost between the two forms.
    EXPECT_EQ(decode_suite(json::to_compact(*full)).value(), *full);
}

}  // namespace
}  // namespace quorvane::server::records
