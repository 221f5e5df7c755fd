// Suite runs: the runs of a page (read from the answer's text), a run with
// its stored results (its run keys read from the entries it leaves), and
// the answers of starting a run and of a schedule preview.

#include <gtest/gtest.h>

#include <string>

#include "core/server/records/answers.h"
#include "core/server/records/tests/outcome.h"

namespace quorvane::server::records {
namespace {

using testing::ids;
using testing::Case;
using testing::outcome;

// The six required members of a run, `front` spliced in before them and the
// one keyed `drop` left out.
std::string run_members(std::string_view front = "", std::string_view drop = "") {
    // Values are raw JSON text, so strings carry their own quotes. members() puts no comma after
    // `front`, so a non-empty front must end with one. The braces are left to the caller, which
    // lets suite_run() append further keys to the same run.
    static const testing::Member required[] = {
        {"id", "\"@A\""},         {"suiteId", "\"@B\""},   {"trigger", "\"manual\""},
        {"status", "\"passed\""}, {"startedAt", "\"2024-05-01T10:00:00Z\""}, {"warnings", "[]"},
    };
    return testing::members(required, front, drop);
}

// Takes one complete run, as an object or an array, or several already joined by commas.
// nextBefore is left out, which the object form of a page allows.
std::string page_of(const std::string& run) {
    return R"({"runs":[)" + run + "]}";
}

// The written form of the run that run_members() describes: its six required keys plus seven
// optional ones as null, thirteen in declared order. A change to the values in run_members() must
// be made here too.
const std::string kRunWritten =
    ids(R"({"id":"@A","suiteId":"@B","trigger":"manual","triggeredBy":null,"status":"passed","scheduledFor":null,)"
        R"("startedAt":"2024-05-01T10:00:00Z","finishedAt":null,"summary":null,"error":null,"warnings":[],)"
        R"("notification":null,"notificationError":null})");

// Runs in a page are decoded straight from the text, which makes enumerations stricter than in
// decode_suite_run: {"manual":{}} is refused here, and a number gives the bare "expected value".
TEST(SuiteRuns, ListedRunsAreReadFromTheText) {
    // The array is left open on purpose, so that a case can close it, lengthen it or cut it.
    // Cutting at the last comma removes the final null and leaves twelve elements.
    const std::string thirteen =
        ids(R"(["@A","@B","manual",null,"passed",null,"2024-05-01T10:00:00Z",null,null,null,[],null,null)");
    // A duplicate is made by giving `front` a key without dropping it, and a changed value by
    // naming the same key in both. The run without trigger also lacks startedAt, and the one
    // declared first is named. A page as an array needs both elements, so [[]] fails although the
    // object form may omit nextBefore.
    const Case cases[] = {
        {page_of("{" + run_members() + "}"), "ok"},
        {page_of(thirteen + "]"), "ok"},
        {page_of(thirteen.substr(0, thirteen.rfind(',')) + "]"),
         "invalid length 12, expected struct SuiteRunSummary with 13 elements"},
        {page_of(thirteen + ",null]"), "trailing characters"},
        {page_of(thirteen + ",]"), "trailing comma"},
        {page_of("{" + run_members("", "warnings") + "}"), "missing field `warnings`"},
        {page_of("{" + run_members(R"("warnings":null,)", "warnings") + "}"),
         "invalid type: null, expected a sequence"},
        {page_of("{" + ids(R"("id":"@A","suiteId":"@B","status":"passed","warnings":[])") + "}"),
         "missing field `trigger`"},
        {page_of("{" + run_members(R"("id":"@A",)") + "}"), "duplicate field `id`"},
        {page_of("{" + run_members(R"("trigger":{"manual":null},)", "trigger") + "}"), "ok"},
        {page_of("{" + run_members(R"("trigger":{"manual":{}},)", "trigger") + "}"),
         "invalid type: map, expected unit"},
        {page_of("{" + run_members(R"("trigger":1,)", "trigger") + "}"), "expected value"},
        {page_of("{" + run_members(R"("trigger":"x",)", "trigger") + "}"),
         "unknown variant `x`, expected `schedule` or `manual`"},
        {page_of("{" + run_members(R"("status":{"passed":null,"failed":null},)", "status") + "}"),
         "expected value"},
        {page_of("{" + run_members(R"("notification":"sent","summary":{"totalRequests":1},)") + "}"),
         "missing field `failedRequests`"},
        // One bad run fails the whole page.
        {R"({"runs":[{)" + run_members() + "},{" + run_members() + "},{" +
             run_members(R"("status":"done",)", "status") + "}]}",
         "unknown variant `done`, expected one of `running`, `passed`, `failed`, `error`, `interrupted`"},
        {R"({"runs":[],"nextBefore":null})", "ok"},
        {R"([[],null])", "ok"},
        {R"([[]])", "invalid length 1, expected struct RunsPage with 2 elements"},
        {R"({"nextBefore":null})", "missing field `runs`"},
        {R"([])", "invalid length 0, expected struct RunsPage with 2 elements"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_runs_page(c.input)), c.expected);
    }
}

// Reads a minimal page and a full one, so each optional key is seen once as null and once with a
// value.
TEST(SuiteRuns, PagesAreWrittenWithEveryKey) {
    auto page = decode_runs_page(page_of("{" + run_members() + "}"));
    ASSERT_TRUE(page.ok()) << page.error().text();
    EXPECT_EQ(json::to_compact(*page), R"({"runs":[)" + kRunWritten + R"(],"nextBefore":null})");

    // Keys come in reverse order. durationMs is 18446744073709551615, the largest unsigned 64-bit
    // number, which would not survive a signed or floating-point field.
    auto full = decode_runs_page(ids(
        R"({"nextBefore":"@C","runs":[{"notificationError":"smtp down","notification":{"failed":null},)"
        R"("warnings":["slow","\u00e9"],"error":"boom","summary":{"totalRequests":2,"failedRequests":1,"totalTests":3,)"
        R"("failedTests":1,"durationMs":18446744073709551615},"finishedAt":"2024-05-01T10:00:01.5Z",)"
        R"("startedAt":"2024-05-01T10:00:00Z","scheduledFor":"2024-05-01T09:59:00Z","status":"failed",)"
        R"("triggeredBy":"@C","trigger":"schedule","suiteId":"@B","id":"@A"}]})"));
    ASSERT_TRUE(full.ok()) << full.error().text();
    EXPECT_EQ(json::to_compact(*full),
              ids(R"({"runs":[{"id":"@A","suiteId":"@B","trigger":"schedule","triggeredBy":"@C","status":"failed",)"
                  R"("scheduledFor":"2024-05-01T09:59:00Z","startedAt":"2024-05-01T10:00:00Z",)"
                  R"("finishedAt":"2024-05-01T10:00:01.500Z","summary":{"totalRequests":2,"failedRequests":1,)"
                  R"("totalTests":3,"failedTests":1,"durationMs":18446744073709551615},"error":"boom",)"
                  R"("warnings":["slow","é"],"notification":"failed","notificationError":"smtp down"}],)"
                  R"("nextBefore":"@C"})"));
}

// One stored result around a run whose prepared body is the bytes form.
std::string stored(std::string_view content_member, std::string_view iteration = "0",
                   std::string_view truncated = R"(,"bodyTruncated":false)") {
    // `content_member` fills the inside of the body's value object, and `truncated` brings its own
    // leading comma, so passing "" removes the field altogether. The arguments are spliced in as
    // they are, and ids() runs only on the fixed parts.
    return ids(R"({"iteration":)") + std::string(iteration) +
           ids(R"(,"run":{"requestId":"@A","requestName":"r","prepared":{"method":"POST","url":"http://h/",)"
               R"("headers":[],"body":{"mode":"bytes","value":{)") +
           std::string(content_member) +
           R"(}}},"response":null,"error":null,"tests":[],"console":[],"preScriptError":null,)"
           R"("testScriptError":null})" +
           std::string(truncated) + "}";
}

// `results` is the inside of the array and may be empty. `extra` follows the array and must begin
// with a comma. projectVersion and environmentName are left out, so a case can add either one
// without making a duplicate.
std::string suite_run(std::string_view results, std::string_view extra = "") {
    return "{" + run_members() + ids(R"(,"workspaceId":"@B","projectId":"@C","results":[)") + std::string(results) +
           "]" + std::string(extra) + "}";
}

// The content is the base64 form of the five bytes "Hello", with one padding sign.
const std::string kHello = R"("content":"SGVsbG8=","contentType":"text/plain")";

// A run with results is read in two stages: its own keys first, while other entries are held, then
// the run's keys from those held entries. Faults therefore come in that order, and the held values
// have messages of their own.
TEST(SuiteRuns, ARunWithItsResults) {
    // Iterations run up to 4294967295, the largest u32, and one more is refused. In "QR==" a
    // single byte uses only the top two bits of the second symbol; R is 17, 010001, so its low
    // four bits are not zero and it is rejected, while Q, 010000, passes. A line break after
    // "SGVsbG8=" is symbol 10 at offset 8. The replace calls swap eight characters because
    // "manual" and "passed" are eight long with their quotes. An array is refused as a whole,
    // since the keys decide where each entry goes.
    const Case cases[] = {
        {suite_run(""), "ok"},
        {suite_run(stored(kHello)), "ok"},
        {suite_run(stored(kHello, "4294967295") + "," + stored(R"("\u0063ontent":"","x":[])")), "ok"},
        {suite_run(stored(kHello, "4294967296")), "invalid value: integer `4294967296`, expected u32"},
        {suite_run(stored(kHello, "-1")), "invalid value: integer `-1`, expected u32"},
        {suite_run(stored(kHello, "1.5")), "invalid type: floating point `1.5`, expected u32"},
        {suite_run(stored(kHello, "0", "")), "missing field `bodyTruncated`"},
        {suite_run(stored(R"("content":"QR==")")),
         "Invalid last symbol 0x52 ('R') at offset 1, decoded as 0b00010001."},
        {suite_run(stored(R"("content":"SGVsbG8=\n")")), "Invalid symbol 10, offset 8."},
        {suite_run(stored(R"("content":"QQ==","content":"QQ==")")), "duplicate field `content`"},
        {suite_run(stored(R"("Content":"QQ==")")), "missing field `content`"},
        {suite_run(stored(R"("content":null)")), "invalid type: null, expected a string"},
        {suite_run(ids(R"([0,{"requestId":"@A"}])")), "missing field `requestName`"},
        {suite_run(R"([0])"), "invalid length 1, expected struct StoredResult with 3 elements"},
        // Own keys are checked before the run's keys are read.
        {"{" + run_members("", "id") + ids(R"(,"projectId":"@C","results":[]})"), "missing field `workspaceId`"},
        {"{" + run_members("", "id") + ids(R"(,"workspaceId":"@B","projectId":"@C"})"), "missing field `results`"},
        {"{" + run_members("", "id") + ids(R"(,"workspaceId":"@B","projectId":"@C","results":[]})"),
         "missing field `id`"},
        {suite_run("", ids(R"(,"id":"@A")")), "duplicate field `id`"},
        {suite_run("", ids(R"(,"results":[])")), "duplicate field `results`"},
        // The run's keys are read from held values.
        {suite_run("").replace(suite_run("").find(R"("manual")"), 8, "1"),
         "invalid type: integer `1`, expected string or map"},
        {suite_run("").replace(suite_run("").find(R"("passed")"), 8, R"({"passed":{}})"), "ok"},
        {suite_run("").replace(suite_run("").find(R"("passed")"), 8, R"({"passed":null,"failed":null})"),
         "invalid value: map, expected map with a single key"},
        {suite_run("", R"(,"projectVersion":1.0)"), "invalid type: floating point `1.0`, expected i64"},
        {suite_run("", R"(,"environmentName":5)"), "invalid type: integer `5`, expected a string"},
        {"[" + run_members() + "]", "invalid type: sequence, expected struct SuiteRun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_suite_run(c.input)), c.expected);
    }

    // The second result has contentType before content and both empty, to show that order is free
    // and that empty content gives an empty body, not a failure.
    auto bytes = decode_suite_run(suite_run(stored(kHello) + "," + stored(R"("contentType":"","content":"")")));
    ASSERT_TRUE(bytes.ok()) << bytes.error().text();
    // Must be an assertion that stops the test, because the lines below index both elements.
    ASSERT_EQ(bytes->results.size(), 2u);
    EXPECT_EQ(std::get<run::BytesBody>(bytes->results[0].run.prepared.body),
              (run::BytesBody{"Hello", "text/plain"}));
    EXPECT_EQ(std::get<run::BytesBody>(bytes->results[1].run.prepared.body), (run::BytesBody{"", ""}));
}

// An unknown key is skipped in the end, but its value still has to be held and so uses up depth.
TEST(SuiteRuns, HeldValuesCountTowardTheNestingLimit) {
    auto deep = [](int levels) {
        // For levels = 2 this gives [[]]: all the opening brackets, then as many closing ones.
        return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
    };
    // The run's own object is one level, so 126 arrays make 127 in all and pass. One more array
    // makes 128 and is refused.
    EXPECT_EQ(outcome(decode_suite_run(suite_run("", R"(,"extra":)" + deep(126)))), "ok");
    EXPECT_EQ(outcome(decode_suite_run(suite_run("", R"(,"extra":)" + deep(127)))), "recursion limit exceeded");
}

// However the input mixes them, the thirteen keys of a listed run are written first, then
// workspaceId, projectId, projectVersion, environmentName and results.
TEST(SuiteRuns, ARunIsWrittenWithTheRunKeysFirst) {
    // Run keys after the results and mixed among the run's own.
    const std::string mixed =
        ids(R"({"results":[],"projectId":"@C","warnings":["w"],"workspaceId":"@B","status":"error","id":"@A",)"
            R"("projectVersion":-3,"startedAt":"2024-05-01T10:00:00Z","trigger":"manual","other":{"x":1},)"
            R"("suiteId":"@B","environmentName":"Prod"})");
    auto run = decode_suite_run(mixed);
    ASSERT_TRUE(run.ok()) << run.error().text();
    // The unknown key "other" is gone, the negative projectVersion is kept as a signed number, and
    // absent run keys appear as null.
    EXPECT_EQ(json::to_compact(*run),
              ids(R"({"id":"@A","suiteId":"@B","trigger":"manual","triggeredBy":null,"status":"error",)"
                  R"("scheduledFor":null,"startedAt":"2024-05-01T10:00:00Z","finishedAt":null,"summary":null,)"
                  R"("error":null,"warnings":["w"],"notification":null,"notificationError":null,)"
                  R"("workspaceId":"@B","projectId":"@C","projectVersion":-3,"environmentName":"Prod","results":[]})"));

    auto bare = decode_suite_run(suite_run(stored(kHello, "2", R"(,"bodyTruncated":true)")));
    ASSERT_TRUE(bare.ok()) << bare.error().text();
    const std::string written = json::to_compact(*bare);
    // The last character of kRunWritten is its closing brace. Here the object goes on with
    // workspaceId, so both sides are compared without that character.
    EXPECT_EQ(written.substr(0, kRunWritten.size() - 1), kRunWritten.substr(0, kRunWritten.size() - 1));
    EXPECT_NE(written.find(ids(R"("workspaceId":"@B","projectId":"@C","projectVersion":null,"environmentName":null,)"
                               R"("results":[{"iteration":2,"run":{"requestId":"@A")")),
              std::string::npos)
        << written;
    // The body is held as decoded bytes, so this text shows that they are encoded again, with
    // padding, when written.
    EXPECT_NE(written.find(R"("value":{"content":"SGVsbG8=","contentType":"text/plain"})"), std::string::npos);
    // bodyTruncated is the last key of a stored result, so the closing signs end the result, the
    // list and the run in turn.
    EXPECT_NE(written.find(R"("bodyTruncated":true}]})"), std::string::npos);
    // Reading the written text again must give an equal run, which covers the parts that the
    // searches above do not look at.
    EXPECT_EQ(decode_suite_run(written).value(), *bare);
}

// Two small answers, each readable as an object or as an array, with the same length and key rules
// as the larger records.
TEST(SuiteRuns, StartedRunsAndSchedulePreviews) {
    const Case started[] = {
        {ids(R"({"runId":"@A"})"), "ok"},
        {ids(R"(["@A"])"), "ok"},
        {ids(R"({"\u0072unId":"@A"})"), "ok"},
        {ids(R"({"RunId":"@A"})"), "missing field `runId`"},
        {"[]", "invalid length 0, expected struct RunStarted with 1 element"},
        {ids(R"(["@A","@A"])"), "trailing characters"},
    };
    for (const Case& c : started) {
        SCOPED_TRACE(c.input);
        // Kept in a variable because an accepted answer is also written back. The object, the
        // array and the escaped key must all give the same text.
        auto r = decode_run_started(c.input);
        EXPECT_EQ(outcome(r), c.expected);
        if (r.ok()) {
            EXPECT_EQ(json::to_compact(*r), ids(R"({"runId":"@A"})"));
        }
    }
    // The entries of next are plain strings, not parsed times: "x" is accepted, and only a
    // non-string such as null is refused.
    const Case previews[] = {
        {R"({"timezone":"Europe/Paris","next":["2024-05-02T07:30:00+02:00","x"]})", "ok"},
        {R"(["UTC",[]])", "ok"},
        {R"({"timezone":"UTC","next":[null]})", "invalid type: null, expected a string"},
        {R"({"timezone":"UTC"})", "missing field `next`"},
        {R"(["UTC"])", "invalid length 1, expected struct SchedulePreview with 2 elements"},
    };
    for (const Case& c : previews) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(outcome(decode_schedule_preview(c.input)), c.expected);
    }
    // Since next is text, the +02:00 offset comes back untouched, unlike the times of a run, which
    // are turned into UTC.
    EXPECT_EQ(json::to_compact(*decode_schedule_preview(previews[0].input)),
              R"({"timezone":"Europe/Paris","next":["2024-05-02T07:30:00+02:00","x"]})");
}

}  // namespace
}  // namespace quorvane::server::records
