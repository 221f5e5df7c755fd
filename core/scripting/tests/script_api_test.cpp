/*
 * Feeds small scripts to a Step and compares what comes back with exact expected values: the
 * step's error, its test results, its log, and the variables and headers it leaves behind. Two
 * tests go through expect_assertions, which turns a table of snippets into one script of numbered
 * qor.test calls and matches results to snippets by position. The others write their script out
 * whole. Input is seeded on the Step's fields before run(), and results are read from the object
 * run() returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scripting/tests/step_fixture.h"

namespace quorvane::scripting {
namespace {

using testing::Step;

// The values are picked so that neighbouring checks give different answers: 404 satisfies the
// client error and general error checks but fails ok, success, redirection and server error.
run::HttpResponse json_response() {
    run::HttpResponse response;
    response.status = 404;
    response.status_text = "Not Found";
    // The repeated X-A tells the lookups apart: get("x-a") and the header assertion see the first
    // value, "1", while toObject() keeps the last, "2", and all() counts three entries.
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"X-A", "1"}, {"X-A", "2"}};
    response.body = R"({"items":[{"id":7}],"s":"t"})";
    response.time_ms = 12;
    // Matches the length of the body above, 28 characters of plain ASCII; ResponseObject expects
    // this number back as r.size, so change both together.
    response.size_bytes = 28;
    return response;
}

// Each assertion runs inside qor.test; the outcome's tests tell pass or failure text.
struct Assertion {
    std::string code;
    // Empty means the snippet must pass; otherwise this is the complete error text, compared for
    // equality and not as a fragment.
    std::optional<std::string> failure;
};

// Runs the whole table as one step against one response, so a snippet must not leave behind state
// that changes a later one. It returns void because gtest's ASSERT macros need that.
void expect_assertions(const run::HttpResponse& response, const std::vector<Assertion>& assertions) {
    std::string script;
    for (std::size_t i = 0; i < assertions.size(); ++i) {
        // The index doubles as the test's name, which ties each result to its snippet. Each
        // snippet gets its own arrow function body, so two snippets can both declare const c
        // without clashing.
        script += "qor.test(" + std::to_string(i) + ", () => { " + assertions[i].code + " });\n";
    }
    auto run = Step(script, ScriptPhase::Test, response).run();
    // A failing snippet is recorded under its test and leaves this error empty. An error here
    // means the script as a whole broke, for instance on a snippet that does not parse, and the
    // results below would mean nothing.
    ASSERT_EQ(run.outcome.error, std::nullopt);
    // Must be fatal: the loop indexes both vectors with the same i.
    ASSERT_EQ(run.outcome.tests.size(), assertions.size());
    for (std::size_t i = 0; i < assertions.size(); ++i) {
        // Adds the snippet's source to a failure message, which would otherwise name only an
        // index.
        SCOPED_TRACE(assertions[i].code);
        EXPECT_EQ(run.outcome.tests[i].name, std::to_string(i));
        EXPECT_EQ(run.outcome.tests[i].passed, !assertions[i].failure.has_value());
        EXPECT_EQ(run.outcome.tests[i].error, assertions[i].failure);
    }
}

// Covers how the chain reads its arguments. Two nots cancel out, so not.not.be.ok fails with the
// same text as be.ok. A number given to status is compared with the code, a string with the reason
// phrase. Header names ignore case but values are compared strictly, so the number 1 does not
// match '1' even though the message prints both alike.
TEST(ScriptApi, ResponseAssertionChain) {
    // String bodies appear in messages inside single quotes, hence the outer quotes. The
    // jsonBody({}) case prints the parsed value instead and therefore spells its text out without
    // them.
    const std::string body = "'{\"items\":[{\"id\":7}],\"s\":\"t\"}'";
    const std::string p = "AssertionError: expected response ";
    // In the path cases, items[0].id and items.0.id reach the same value, and walking on through
    // the string at s gives "missing" instead of throwing. The malformed path items[0 is reported
    // before any comparison, so its message lacks the common prefix.
    expect_assertions(
        json_response(),
        {
            {"qor.response.to.be.ok", p + "to be ok (200) but got 404"},
            {"qor.response.to.not.be.ok", std::nullopt},
            {"qor.response.to.not.not.be.ok", p + "to be ok (200) but got 404"},
            {"qor.response.to.not.be.clientError", p + "to not be a client error response (4xx) but got 404"},
            // The flag is reset by every assertion, passed or failed.
            {"const c = qor.response.to; c.not.be.ok; c.be.clientError", std::nullopt},
            {"const c = qor.response.to; try { c.not.be.error } catch (e) {} c.be.error", std::nullopt},
            {"qor.response.to.be.success", p + "to be a successful response (2xx) but got 404"},
            {"qor.response.to.be.redirection", p + "to be a redirection response (3xx) but got 404"},
            {"qor.response.to.be.serverError", p + "to be a server error response (5xx) but got 404"},
            {"qor.response.to.be.error.and", std::nullopt},
            {"qor.response.to.be.json", std::nullopt},
            {"qor.response.to.have.status(404)", std::nullopt},
            {"qor.response.to.have.status(200)", p + "to have status code 200 but got 404"},
            {"qor.response.to.have.status('Not Found')", std::nullopt},
            {"qor.response.to.have.status('OK')", p + "to have status reason 'OK' but got 'Not Found'"},
            {"qor.response.to.have.header('content-type')", std::nullopt},
            {"qor.response.to.have.header('X-Missing')",
             p + "to have header 'X-Missing' but got no such header"},
            {"qor.response.to.have.header('x-a', '1')", std::nullopt},
            {"qor.response.to.have.header('x-a', 1)", p + "to have header 'x-a' with value '1' but got '1'"},
            {"qor.response.to.have.header('x-a', '2')",
             p + "to have header 'x-a' with value '2' but got '1'"},
            {"qor.response.to.have.body()", std::nullopt},
            {"qor.response.to.have.body(/items/)", std::nullopt},
            {"qor.response.to.have.body(/nope/i)", p + "to have a body matching /nope/i but got " + body},
            {"qor.response.to.have.body('x')", p + "to have body 'x' but got " + body},
            {"qor.response.to.have.jsonBody()", std::nullopt},
            {"qor.response.to.have.jsonBody('items[0].id', 7)", std::nullopt},
            {"qor.response.to.have.jsonBody('items.0.id', 7)", std::nullopt},
            {"qor.response.to.have.jsonBody('items[0]', {id: 7})", std::nullopt},
            {"qor.response.to.have.jsonBody('items[0].id', 8)",
             p + "to have JSON body path 'items[0].id' equal to 8 but got 7"},
            {"qor.response.to.have.jsonBody('nope')", p + "to have JSON body path 'nope' but got missing"},
            {"qor.response.to.have.jsonBody('s.x.y', 1)",
             p + "to have JSON body path 's.x.y' equal to 1 but got missing"},
            {"qor.response.to.have.jsonBody('items[0')", "AssertionError: invalid JSON path 'items[0'"},
            {"qor.response.to.have.jsonBody({items: [{id: 7}], s: 't'})", std::nullopt},
            {"qor.response.to.have.jsonBody({})",
             p + "to have a JSON body equal to {} but got {\"items\":[{\"id\":7}],\"s\":\"t\"}"},
            {"qor.response.to.have.responseTime.below(5)",
             p + "to have a response time below 5 ms but got 12 ms"},
            {"qor.response.to.have.responseTime.above(5)", std::nullopt},
        });
}

// A response with neither body nor headers must still give readable failures. jsonBody() and
// jsonBody('a', 1) share one message because parsing fails before the path is looked at.
TEST(ScriptApi, AssertionsOnAnEmptyResponse) {
    run::HttpResponse empty;
    // 204 lies in the 2xx range, so the success check passes even though the body checks fail.
    empty.status = 204;
    empty.status_text = "No Content";
    const std::string p = "AssertionError: expected response ";
    expect_assertions(
        empty, {
                   {"qor.response.to.have.body()", p + "to have a non-empty body but got an empty body"},
                   {"qor.response.to.not.have.body()", std::nullopt},
                   {"qor.response.to.be.json",
                    p + "to be a JSON response (content-type contains \"json\") but got no content-type "
                        "header"},
                   {"qor.response.to.have.jsonBody()",
                    p + "to have a JSON body but got a body that could not be parsed: Unexpected end "
                        "of JSON input"},
                   {"qor.response.to.have.jsonBody('a', 1)",
                    p + "to have a JSON body but got a body that could not be parsed: Unexpected end "
                        "of JSON input"},
                   {"qor.response.to.be.success", std::nullopt},
               });
}

// Shows that a throwing, uncallable or rejecting test becomes a failed result and does not stop
// the script, and that tests nobody awaits are still waited for before the step ends.
TEST(ScriptApi, TheTestFunction) {
    auto run = Step(R"(
        qor.test("throws", () => { throw new TypeError("bad") });
        qor.test("not callable", 5);
        qor.test(7, () => {});
        const late = qor.test("rejects later", async () => { await null; throw new Error("late") });
        qor.test("async passes", async () => {});
        qor.test("not awaited", () => Promise.resolve().then(() => qor.expect(1).to.equal(2)));
        console.log(qor.test("sync", () => 1), typeof late.then);
    )")
                   .run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    // A synchronous test returns undefined, while an asynchronous one returns something with a
    // then function that the script could await.
    EXPECT_EQ(run.log(), "undefined function");
    // Results stand in the order the tests finished, not the order they were called. "sync" is
    // called last but ends before any promise settles, and "async passes" overtakes "rejects
    // later", which first awaits null.
    const std::vector<run::TestResult> expected = {
        {"throws", false, "TypeError: bad"},
        {"not callable", false, "TypeError: not a function"},
        {"7", true, std::nullopt},
        {"sync", true, std::nullopt},
        {"async passes", true, std::nullopt},
        {"rejects later", false, "Error: late"},
        {"not awaited", false, "AssertionError: expected 1 to equal 2"},
    };
    EXPECT_EQ(run.outcome.tests, expected);
}

// Values are stored as text: 42 becomes "42", undefined becomes the empty string, and an object
// becomes its JSON. Keys are text too, so set(5, true) is found by has("5"). Unsetting a name that
// does not exist is not an error.
TEST(ScriptApi, VariableScopes) {
    Step step(R"(
        const e = qor.environment;
        e.set("n", 42); e.set("u", undefined); e.set("z", null); e.set("o", {a: [1]}); e.set(5, true);
        console.log(e.get("n"), e.get("u") === "", e.get("o"), e.get("missing"), e.has("5"), e.has("missing"));
        e.unset("missing"); e.unset("z");
        qor.collectionVariables.set("p", "via collection");
        console.log(qor.projectVariables === qor.collectionVariables, qor.projectVariables.get("p"));
        qor.variables.set("k", "local");
        console.log(qor.variables.get("k"), e.get("k"), qor.variables.get("g"), qor.variables.get("row"));
        console.log(typeof qor.iterationData.set, typeof qor.iterationData.unset, qor.iterationData.get("row"));
        qor.globals.unset("gone");
    )");
    // The same name k is later set locally to "local", so the log shows that qor.variables prefers
    // the local value while the environment keeps its own.
    step.scopes.environment = {{"k", "env"}};
    step.scopes.globals = {{"g", "global"}, {"gone", "x"}};
    // qor.variables.get("row") also finds this entry, but iterationData offers the script neither
    // set nor unset.
    step.scopes.iteration_data = {{"row", "1"}};
    auto run = step.run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    EXPECT_EQ(run.log(),
              "42 true {\"a\":[1]} undefined true false\n"
              "true via collection\n"
              "local env global 1\n"
              "undefined undefined 1");
    // Comparing every scope at once also catches stray writes: z and gone must have disappeared,
    // local k must not have leaked into the environment, and collectionVariables must have written
    // to project.
    VariableScopes expected;
    expected.environment = {{"k", "env"}, {"n", "42"}, {"u", ""}, {"o", "{\"a\":[1]}"}, {"5", "true"}};
    expected.project = {{"p", "via collection"}};
    expected.globals = {{"g", "global"}};
    expected.iteration_data = {{"row", "1"}};
    expected.local = {{"k", "local"}};
    EXPECT_EQ(run.scopes, expected);
}

// A value that JSON cannot express throws in the middle of the script. Nothing catches it here, so
// it becomes the step's own error, not a test result. The BigInt sits inside an object because
// that is what forces the conversion to JSON.
TEST(ScriptApi, ValuesWithoutJsonTextAreRefused) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(const o = {}; o.o = o; qor.globals.set("c", o))", "TypeError: circular reference"},
        {R"(qor.request.headers.add({key: "b", value: {n: 1n}}))",
         "TypeError: Do not know how to serialize a BigInt"},
    };
    for (const auto& [script, error] : cases) {
        SCOPED_TRACE(script);
        auto run = Step(script).run();
        EXPECT_EQ(run.outcome.error, error);
        // The refused value must not leave a half-made entry: "c" is absent, not empty.
        EXPECT_TRUE(run.scopes.globals.empty());
    }
}

// upsert finds content-type whatever its case, and keeps the existing spelling and position while
// replacing the value. remove("x") drops both X and x. Repeated D entries stay separate in the
// list, but toObject() keeps only the last, and __proto__ comes out as an ordinary key.
TEST(ScriptApi, RequestHeaderList) {
    Step step(R"(
        const h = qor.request.headers;
        h.upsert({key: "content-type", value: "b"});
        h.upsert({key: "New", value: 3});
        h.remove("x");
        h.add({key: "__proto__", value: "p"});
        console.log(JSON.stringify(h.all()), h.get("CONTENT-TYPE"), h.has("X"), JSON.stringify(h.toObject()));
        h.all()[0].value = "not through a copy";
    )");
    step.request.headers = {{"Content-Type", "a"}, {"X", "1"}, {"x", "2"}, {"D", "1"}, {"D", "2"}};
    auto run = step.run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    EXPECT_EQ(run.log(),
              R"([{"key":"Content-Type","value":"b"},{"key":"D","value":"1"},{"key":"D","value":"2"},)"
              R"({"key":"New","value":"3"},{"key":"__proto__","value":"p"}] b false )"
              R"({"Content-Type":"b","D":"2","New":"3","__proto__":"p"})");
    // The script changes an element of all() after it has logged, so only this comparison can show
    // that the write touched a copy and not the request.
    EXPECT_EQ(
        run.request.headers,
        (run::HeaderList{{"Content-Type", "b"}, {"D", "1"}, {"D", "2"}, {"New", "3"}, {"__proto__", "p"}}));
}

// Reads each property of the response once, so the logged line follows the order of the
// console.log arguments. The trailing "undefined" shows that response headers have no add.
TEST(ScriptApi, ResponseObject) {
    auto run = Step(R"(
        const r = qor.response;
        console.log(r.code, r.status, r.responseTime, r.size, r.headers.get("x-a"), r.headers.all().length,
                    JSON.stringify(r.headers.toObject()), r.text(), r.json().items[0].id, typeof r.headers.add);
    )",
                    ScriptPhase::Test, json_response())
                   .run();
    EXPECT_EQ(run.outcome.error, std::nullopt);
    EXPECT_EQ(run.log(),
              R"(404 Not Found 12 28 1 3 {"Content-Type":"application/json; charset=utf-8","X-A":"2"} )"
              R"({"items":[{"id":7}],"s":"t"} 7 undefined)");
    // A second step with an empty body: json() throws outside any qor.test, so the parser's
    // message becomes the error of the step.
    auto bad = Step("qor.response.json()", ScriptPhase::Test, run::HttpResponse{}).run();
    EXPECT_EQ(bad.outcome.error, "SyntaxError: Unexpected end of JSON input");
}

// The cases replace or delete the global before anything has used it, then call qor.expect, which
// must keep working. The first case also checks that repeated reads give the same object, and the
// last that qor.expect and the global's expect are one function.
TEST(ScriptApi, AssertionLibraryIsTheSameWhenReachedLate) {
    // Names spelled out at run time: the library is the same whether or not
    // the script's text names it.
    const std::pair<std::string, std::string> cases[] = {
        {R"(const n = "ch" + "ai"; console.log(typeof globalThis[n].expect, globalThis[n] === globalThis[n],
                                                Object.getOwnPropertyNames(globalThis).includes(n)))",
         "function true true"},
        {R"(const n = "ch" + "ai"; globalThis[n] = 5;
            qor.test("t", () => qor["ex" + "pect"](1)["t" + "o"].equal(1)); console.log(globalThis[n]))",
         "5"},
        {R"(const n = "ch" + "ai"; delete globalThis[n];
            qor.test("t", () => qor["ex" + "pect"](1)["t" + "o"].equal(1)); console.log(n in globalThis))",
         "false"},
        {R"(const e = qor["ex" + "pect"]; console.log(e === globalThis["ch" + "ai"]["ex" + "pect"]))",
         "true"},
    };
    for (const auto& [script, log] : cases) {
        SCOPED_TRACE(script);
        auto run = Step(script).run();
        EXPECT_EQ(run.outcome.error, std::nullopt);
        EXPECT_EQ(run.log(), log);
        // A failed test does not set outcome.error, so the cases that call qor.test need this
        // check as well. The other two record no tests and rely on the log alone.
        for (const auto& test : run.outcome.tests)
            EXPECT_TRUE(test.passed) << test.error.value_or("");
    }
}

}  // namespace
}  // namespace quorvane::scripting
