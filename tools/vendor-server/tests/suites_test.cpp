// Suites of a shared project, their runs (ended by the test), the test
// e-mail and the schedule preview, on a frozen clock.

#include <gtest/gtest.h>

#include "core/run/request_run_json.h"
#include "feed_client.h"
#include "vendor_process.h"

namespace quorvane::vendor_server::testing {
namespace {

using testing::env_id;
using testing::project_id;
// Drives the server over HTTP as users with different rights, and through its /_control paths as
// the test that steers it. The Suites fixture starts a server of its own for each test, stops the
// clock at noon and fills a shared workspace; the tests then create suites, start runs, finish
// them by hand and compare the JSON answers. As the clock moves only when a test sets it, times
// can be expected to the millisecond. Ids made by the server are taken from its replies.
const std::string noon = "2025-03-03T12:00:00Z";  // a Monday

// Gives a full set of suite settings with the changes laid over it. The update works on top-level
// members, so a changed list replaces the old one whole, and {"enabled", false} leaves the other
// nine as they are. It cannot take a member away; a caller has to erase it afterwards.
Json settings(const Json& changes = Json::object()) {
    Json s = {{"name", "Nightly"},           {"environmentId", env_id},
              {"requestIds", nullptr},       {"iterations", 2},
              {"data", {{{"user", "a"}}}},   {"delayMs", 0},
              {"schedule", "30 7 * * 1-5"},  {"enabled", true},
              {"recipients", Json::array()}, {"notify", "everyFailure"}};
    s.update(changes);
    return s;
}

// A stored result: a run that got a response and whose tests passed or
// failed, or one that failed to send.
Json stored_result(std::uint32_t iteration, bool sent, bool test_passes) {
    run::RequestRun r;
    r.request_name = "Get order";
    r.prepared.method = "GET";
    r.prepared.url = "http://127.0.0.1:1/orders";
    if (sent)
        r.response = run::HttpResponse{200, "OK", {}, "{}", 5, 2};
    else
        r.error = "error sending request";
    // Added even when nothing was sent, so each result carries one test and a failed request can
    // still have a passing one.
    r.tests.push_back(run::TestResult{"status is 200", test_passes, std::nullopt});
    // The run is written by the core serializer and parsed back, so the results have the form that
    // code gives them and not one copied by hand.
    return {{"iteration", iteration},
            {"run", Json::parse(run::request_run_to_json(r))},
            {"bodyTruncated", false}};
}

// Ada owns the workspace of project "Orders" and its environment; Bob edits,
// Cy views.
struct Suites {
    // Must stay the first member: the initializers below run in order of declaration and already
    // send requests to the server.
    VendorProcess server;
    std::string ada = server.tokens("ada@example.test")["accessToken"];
    // The user id comes first, to compare with updatedBy and triggeredBy; the access token comes
    // second, to make calls with.
    std::pair<std::string, std::string> bob = server.user_with_token("bob@example.test");
    std::string cy = server.user_with_token("cy@example.test").second;
    std::string w = server.control("POST", "/_control/workspaces",
                                   {{"name", "Team"},
                                    {"members",
                                     {{{"email", "ada@example.test"}, {"role", "owner"}},
                                      {{"email", "bob@example.test"}, {"role", "editor"}},
                                      {{"email", "cy@example.test"}, {"role", "viewer"}}}}})["id"];

    // Runs after the member initializers, so the tokens and the workspace are made before the
    // clock is set. A control call that is refused throws, so a test never goes on with half a
    // fixture.
    Suites() {
        server.control("PUT", "/_control/clock", {{"now", noon}});
        put("project", {{"id", project_id}, {"name", "Orders"}});
        put("environment", {{"id", env_id}, {"name", "Staging"}, {"projectId", project_id}});
    }
    void put(const std::string& kind, const Json& doc) {
        server.control("POST", "/_control/documents", {{"workspaceId", w}, {"kind", kind}, {"doc", doc}});
    }
    // Creates the suite as Bob, the editor, which is why his id is expected in updatedBy. A wrong
    // status is recorded with the body, but the reply is still parsed and returned.
    Json create(const Json& input = settings()) {
        const Reply r = server.call("POST", "/api/v1/projects/" + project_id + "/suites", input, bob.second);
        EXPECT_EQ(r.status, 201u) << r.body;
        return r.json();
    }
};

TEST(VendorServerSuites, ASuiteAnswersItsSettingsWithTheServersOwnMembers) {
    Suites s;
    const Json suite = s.create();
    // Comparing the whole object also catches a missing or an extra member. The clock stands at
    // noon on Monday, after that day's 07:30, so the next run is due on Tuesday, 4 March.
    Json expected = settings();
    expected.update({{"id", suite["id"]},
                     {"workspaceId", s.w},
                     {"projectId", project_id},
                     {"nextRunAt", "2025-03-04T07:30:00Z"},
                     {"lastRun", nullptr},
                     {"version", 1},
                     {"updatedBy", s.bob.first},
                     {"updatedAt", noon}});
    EXPECT_EQ(suite, expected);
    EXPECT_EQ(s.server.call("GET", "/api/v1/projects/" + project_id + "/suites", nullptr, s.cy).json(),
              Json::array({suite}));

    // Without a schedule there is no next run. The empty request list must come back as an empty
    // list and not turn into the null that the default settings use.
    const Json manual = s.create(
        settings({{"schedule", nullptr}, {"environmentId", nullptr}, {"requestIds", Json::array()}}));
    EXPECT_TRUE(manual["nextRunAt"].is_null());
    EXPECT_EQ(manual["requestIds"], Json::array());
    // Keeps its schedule, yet being disabled is enough to leave it without a next run.
    const Json disabled = s.create(settings({{"enabled", false}}));
    EXPECT_TRUE(disabled["nextRunAt"].is_null());
}

TEST(VendorServerSuites, CreateAndUpdateCheckRightsSettingsAndTheVersion) {
    Suites s;
    const Json suite = s.create();
    const std::string path = "/api/v1/suites/" + suite["id"].get<std::string>();
    struct Case {
        const char* what;
        std::string method, target;
        Json body;
        std::string token, if_match;
        unsigned status;
        std::string code;
    };
    const std::string create = "/api/v1/projects/" + project_id + "/suites";
    Json no_notify = settings();
    no_notify.erase("notify");
    // The order matters, because the update cases share one suite. It starts at version 1; the
    // stale "0" and the viewer's attempt change nothing, "Renamed" brings it to 2, and only then
    // is "1" an old version. The missing project is asked for with the environment's id, which is
    // well formed but names no project.
    const Case cases[] = {
        {"a viewer cannot create", "POST", create, settings(), s.cy, "", 403, "forbidden"},
        {"a schedule must read", "POST", create, settings({{"schedule", "every day"}}), s.ada, "", 400,
         "invalidSchedule"},
        {"settings must be whole", "POST", create, no_notify, s.ada, "", 400, "invalidBody"},
        {"no such project", "POST", "/api/v1/projects/" + env_id + "/suites", settings(), s.ada, "", 404,
         "notFound"},
        {"a stale version", "PUT", path, settings({{"name", "Late"}}), s.ada, "0", 409, "versionConflict"},
        {"a viewer cannot update", "PUT", path, settings(), s.cy, "1", 403, "forbidden"},
        {"the current version", "PUT", path, settings({{"name", "Renamed"}}), s.ada, "1", 200, ""},
        {"the old version again", "PUT", path, settings({{"name", "Again"}}), s.bob.second, "1", 409,
         "versionConflict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Headers h;
        // Cases with no version, here the creating ones, send no If-Match header at all.
        if (!c.if_match.empty()) h.emplace_back("If-Match", c.if_match);
        const Reply r = s.server.call(c.method, c.target, c.body, c.token, h);
        ASSERT_EQ(r.status, c.status) << r.body;
        if (!c.code.empty()) {
            EXPECT_EQ(r.json()["code"], c.code);
        }
        if (c.code == "versionConflict") {
            EXPECT_TRUE(r.json()["currentVersion"].is_number_integer());
        }
    }
    // Just one update may have taken effect: the name and version 2 come from Ada's change, and
    // Bob's refused one must not show in updatedBy.
    const Json now = s.server.call("GET", path, nullptr, s.cy).json();
    EXPECT_EQ(now["name"], "Renamed");
    EXPECT_EQ(now["version"], 2);
    EXPECT_NE(now["updatedBy"], s.bob.first);

    EXPECT_EQ(s.server.call("DELETE", path, nullptr, s.bob.second).status, 204u);
    EXPECT_EQ(s.server.call("GET", path, nullptr, s.bob.second).status, 404u);
}

TEST(VendorServerSuites, ARunStaysRunningUntilTheTestFinishesItWithItsResults) {
    Suites s;
    const Json suite = s.create();
    const std::string suite_id = suite["id"];
    // Connected after the suite is created and before any run starts, so the first message it
    // reads is the one about the run. Cy's refused attempt must not send one either.
    FeedClient feed(s.server.port(), s.ada);
    EXPECT_EQ(s.server.call("POST", "/api/v1/suites/" + suite_id + "/runs", nullptr, s.cy).status, 403u);
    const Reply started =
        s.server.call("POST", "/api/v1/suites/" + suite_id + "/runs", nullptr, s.bob.second);
    ASSERT_EQ(started.status, 201u);
    const std::string run_id = started.json()["runId"];
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(Json::parse(feed.next().text),
              (Json{{"type", "changed"}, {"kind", "suiteRun"}, {"id", run_id}, {"workspaceId", s.w}}));

    const Json running = s.server.call("GET", "/api/v1/suite-runs/" + run_id, nullptr, s.cy).json();
    EXPECT_EQ(s.server.control("GET", "/_control/runs"), Json::array({running}));
    // What finishing fills in is still null here, such as finishedAt, summary and notification. A
    // run started by hand has no scheduledFor.
    EXPECT_EQ(running, (Json{{"id", run_id},
                             {"suiteId", suite_id},
                             {"trigger", "manual"},
                             {"triggeredBy", s.bob.first},
                             {"status", "running"},
                             {"scheduledFor", nullptr},
                             {"startedAt", noon},
                             {"finishedAt", nullptr},
                             {"summary", nullptr},
                             {"error", nullptr},
                             {"warnings", Json::array()},
                             {"notification", nullptr},
                             {"notificationError", nullptr},
                             {"workspaceId", s.w},
                             {"projectId", project_id},
                             {"projectVersion", 1},
                             {"environmentName", "Staging"},
                             {"results", Json::array()}}));

    // Moves the clock on by 1.5 seconds, which is where the durationMs of 1500 below comes from.
    s.server.control("PUT", "/_control/clock", {{"now", "2025-03-03T12:00:01.500Z"}});
    // One result is good, one has a failing test, and one was not sent although its test passed.
    // The summary counts the two kinds of failure apart: 3 requests with 1 failed, 3 tests with 1
    // failed.
    const Json results = {stored_result(0, true, true), stored_result(1, true, false),
                          stored_result(1, false, true)};
    // "running" is no way to finish a run. The refusal must leave the run open, since the next
    // call finishes it. Made with call because control would throw on the 400.
    EXPECT_EQ(s.server.call("POST", "/_control/runs/" + run_id + "/finish", {{"status", "running"}}).status,
              400u);
    const Json finished = s.server.control("POST", "/_control/runs/" + run_id + "/finish",
                                           {{"status", "failed"}, {"results", results}});
    EXPECT_EQ(finished["status"], "failed");
    EXPECT_EQ(finished["finishedAt"], "2025-03-03T12:00:01.500Z");
    EXPECT_EQ(finished["summary"], (Json{{"totalRequests", 3},
                                         {"failedRequests", 1},
                                         {"totalTests", 3},
                                         {"failedTests", 1},
                                         {"durationMs", 1500}}));
    EXPECT_EQ(finished["results"], results);
    EXPECT_EQ(s.server.call("GET", "/api/v1/suite-runs/" + run_id, nullptr, s.cy).json(), finished);
    // The suite carries only a short form of its last run, without the results.
    EXPECT_EQ(s.server.call("GET", "/api/v1/suites/" + suite_id, nullptr, s.cy).json()["lastRun"],
              (Json{{"id", run_id},
                    {"status", "failed"},
                    {"finishedAt", finished["finishedAt"]},
                    {"summary", finished["summary"]}}));
    // A run can be finished once; a second try is a conflict. A suite's id in place of a run's is
    // simply not found.
    EXPECT_EQ(s.server.call("POST", "/_control/runs/" + run_id + "/finish", {{"status", "passed"}}).status,
              409u);
    EXPECT_EQ(s.server.call("POST", "/_control/runs/" + suite_id + "/finish", {{"status", "passed"}}).status,
              404u);

    // The notification and the warnings as a test sets them.
    EXPECT_EQ(finished["notification"], "notNeeded");
    EXPECT_EQ(finished["warnings"], Json::array());
    // A second run is needed, because the first is finished and takes no more changes.
    const std::string noted_id =
        s.server.call("POST", "/api/v1/suites/" + suite_id + "/runs", nullptr, s.bob.second).json()["runId"];
    // The values are kept as given: a run that passed can still carry a failed notification, its
    // error and a warning.
    const Json noted = s.server.control("POST", "/_control/runs/" + noted_id + "/finish",
                                        {{"status", "passed"},
                                         {"notification", "failed"},
                                         {"notificationError", "550 mailbox unavailable"},
                                         {"warnings", {"a data row was left out"}}});
    EXPECT_EQ(noted["notification"], "failed");
    EXPECT_EQ(noted["notificationError"], "550 mailbox unavailable");
    EXPECT_EQ(noted["warnings"], Json::array({"a data row was left out"}));
    EXPECT_EQ(s.server.call("GET", "/api/v1/suite-runs/" + noted_id, nullptr, s.cy).json(), noted);
}

TEST(VendorServerSuites, RunsComeNewestFirstInPagesOfTwenty) {
    Suites s;
    const std::string runs = "/api/v1/suites/" + s.create()["id"].get<std::string>() + "/runs";
    std::vector<std::string> ids;
    // Makes one run more than a page holds. Inserting at the front keeps the newest at ids[0] and
    // the oldest at ids[20]. The clock stands still, so the start times are all equal and cannot
    // give the order by themselves.
    for (int i = 0; i < 21; ++i)
        ids.insert(ids.begin(),
                   s.server.call("POST", runs, nullptr, s.bob.second).json()["runId"].get<std::string>());

    const Json first = s.server.call("GET", runs, nullptr, s.cy).json();
    ASSERT_EQ(first["runs"].size(), 20u);
    EXPECT_EQ(first["runs"][0]["id"], ids[0]);
    // The cursor is the id of the last run on the page. The run it names is left out of the next
    // page, which therefore starts at ids[20].
    EXPECT_EQ(first["nextBefore"], ids[19]);
    const Json second = s.server.call("GET", runs + "?before=" + ids[19], nullptr, s.cy).json();
    EXPECT_EQ(second["runs"].size(), 1u);
    EXPECT_EQ(second["runs"][0]["id"], ids[20]);
    // Null tells the client that no older runs are left.
    EXPECT_TRUE(second["nextBefore"].is_null());
    // A project's id is well formed but names no run of this suite, so it is refused as a cursor
    // instead of giving an empty page.
    EXPECT_EQ(s.server.call("GET", runs + "?before=" + project_id, nullptr, s.cy).json()["code"],
              "invalidCursor");
}

TEST(VendorServerSuites, TestEmailNeedsRecipientsAndThePreviewListsTheNextFiveTimes) {
    Suites s;
    // The default settings have an empty recipient list, so this suite has nobody to send to.
    const std::string bare = s.create()["id"];
    const std::string mailed = s.create(settings({{"recipients", {"qa@example.test"}}}))["id"];
    const Reply refused =
        s.server.call("POST", "/api/v1/suites/" + bare + "/test-email", Json::object(), s.cy);
    EXPECT_EQ(refused.status, 422u);
    EXPECT_EQ(refused.json()["code"], "noRecipients");
    EXPECT_EQ(s.server.call("POST", "/api/v1/suites/" + mailed + "/test-email", Json::object(), s.cy).status,
              204u);

    const Reply preview =
        s.server.call("POST", "/api/v1/schedules/preview", {{"schedule", "30 7 * * 1-5"}}, s.cy);
    // From Monday noon the times run from Tuesday to Friday, then skip the weekend to Monday, 10
    // March.
    EXPECT_EQ(preview.json(), (Json{{"timezone", "UTC"},
                                    {"next",
                                     {"2025-03-04T07:30:00Z", "2025-03-05T07:30:00Z", "2025-03-06T07:30:00Z",
                                      "2025-03-07T07:30:00Z", "2025-03-10T07:30:00Z"}}}));
    const Reply bad = s.server.call("POST", "/api/v1/schedules/preview", {{"schedule", "61 * * * *"}}, s.cy);
    EXPECT_EQ(bad.status, 400u);
    EXPECT_EQ(bad.json(),
              (Json{{"code", "invalidSchedule"}, {"message", "The minute field \"61\" is not valid."}}));
}

// Long lists for the interface's tests, made from a count: suites listed
// after the project's own, runs a minute apart newest first in a page as
// long as asked, the newest with generated results, previews as long.
TEST(VendorServerSuites, LongListsAreMadeFromACount) {
    Suites s;
    const std::string own = s.create()["id"];
    const Json made =
        s.server.control("POST", "/_control/projects/" + project_id + "/suites", {{"count", 3}});
    const Json listed =
        s.server.call("GET", "/api/v1/projects/" + project_id + "/suites", nullptr, s.cy).json();
    std::vector<std::string> names;
    // Joins each name with its schedule, if it has one, so that one comparison checks order, names
    // and schedules. Of the three made suites only the third has a schedule.
    for (const auto& suite : listed)
        names.push_back(suite["name"].get<std::string>() +
                        (suite["schedule"].is_null() ? "" : " " + suite["schedule"].get<std::string>()));
    EXPECT_EQ(names, (std::vector<std::string>{"Nightly 30 7 * * 1-5", "Suite 1", "Suite 2",
                                               "Suite 3 */15 * * * *"}));
    EXPECT_EQ(listed[1]["id"], made["first"]);
    EXPECT_EQ(listed[3]["id"], made["last"]);

    // Given to the runs that have no generated results; the newest run gets its own numbers. Six
    // failed requests make such a run "failed" even with no failed test.
    const Json summary = {{"totalRequests", 12},
                          {"failedRequests", 6},
                          {"totalTests", 12},
                          {"failedTests", 0},
                          {"durationMs", 800}};
    // Replaces the usual page of twenty runs and preview of five times. Six runs then overfill a
    // page of five, so a cursor must be present.
    s.server.control("PUT", "/_control/lists", {{"runsPerPage", 5}, {"previewTimes", 7}});
    const Json runs =
        s.server.control("POST", "/_control/suites/" + own + "/runs",
                         {{"count", 6}, {"results", 2000}, {"summary", summary}, {"notification", "sent"}});
    const Json first = s.server.call("GET", "/api/v1/suites/" + own + "/runs", nullptr, s.cy).json();
    ASSERT_EQ(first["runs"].size(), 5u);
    EXPECT_EQ(first["runs"][0]["id"], runs["newest"]);
    // The newest run starts one minute before the frozen noon and each older one a minute earlier.
    EXPECT_EQ(first["runs"][0]["startedAt"], "2025-03-03T11:59:00Z");
    EXPECT_EQ(first["runs"][1]["startedAt"], "2025-03-03T11:58:00Z");
    EXPECT_EQ(first["runs"][1]["summary"], summary);
    EXPECT_EQ(first["runs"][1]["status"], "failed");
    EXPECT_EQ(first["runs"][1]["notification"], "sent");
    EXPECT_FALSE(first["nextBefore"].is_null());
    EXPECT_EQ(s.server.call("GET", "/api/v1/suites/" + own, nullptr, s.cy).json()["lastRun"]["id"],
              runs["newest"]);

    const Json newest =
        s.server.call("GET", "/api/v1/suite-runs/" + runs["newest"].get<std::string>(), nullptr, s.cy).json();
    ASSERT_EQ(newest["results"].size(), 2000u);
    // Each of the 2000 results has one test. Two failed tests are enough for the status "failed",
    // while a response of 500 is no failed request, because an answer did arrive.
    EXPECT_EQ(newest["summary"], (Json{{"totalRequests", 2000},
                                       {"failedRequests", 0},
                                       {"totalTests", 2000},
                                       {"failedTests", 2},
                                       {"durationMs", 1234}}));
    EXPECT_EQ(newest["status"], "failed");
    // Ten requests make one iteration: index 999 is 99 * 10 + 9, so it belongs to iteration 99,
    // counted from 0, and to "Request 10", counted from 1.
    const Json& failing = newest["results"][999];
    EXPECT_EQ(failing["iteration"], 99);
    EXPECT_EQ(failing["run"]["requestName"], "Request 10");
    EXPECT_EQ(failing["run"]["response"]["status"], 500);
    EXPECT_EQ(failing["run"]["tests"][0],
              (Json{{"name", "status is 200"}, {"passed", false}, {"error", "expected 500 to equal 200"}}));
    EXPECT_EQ(newest["results"][0]["run"]["tests"][0]["passed"], true);

    EXPECT_EQ(s.server.call("POST", "/api/v1/schedules/preview", {{"schedule", "0 * * * *"}}, s.cy)
                  .json()["next"]
                  .size(),
              7u);
    // Both refusals are made with call, which returns the status where control would throw. A
    // preview of zero times is not allowed, and a project's id names no suite.
    EXPECT_EQ(s.server.call("PUT", "/_control/lists", {{"previewTimes", 0}}).status, 400u);
    EXPECT_EQ(s.server.call("POST", "/_control/suites/" + project_id + "/runs", {{"count", 1}}).status, 404u);
}

}  // namespace
}  // namespace quorvane::vendor_server::testing
