// The server-backed commands against the stand-in vendor server, signed in
// as its administrator: what each sends, how the server's refusals reach the
// interface, sharing and moving projects, synchronising on demand, the
// sign-in that outlives a change of server, the published pages and the
// update check.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <string>

#include "apps/desktop/native/commands/database_lock.h"
#include "apps/desktop/native/commands/payloads.h"
#include "apps/desktop/native/commands/tests/command_fixture.h"
#include "apps/desktop/native/commands/update_check.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "core/server/session/session.h"
#include "core/async/testing/eventually.h"
#include "core/server/testing/support.h"

namespace quorvane::commands::testing {
namespace {

using server::testing::Json;
using Error = std::pair<std::string, std::string>;

// The project and its environment. Some tests use the same values where a user id, a run id or an
// unrelated project id is needed.
const std::string kP1 = "0190a000-0000-7000-8000-000000000001";
const std::string kE1 = "0190a000-0000-7000-8000-0000000000e1";
using testing::kSuite;
// The id kSuite in upper case and braces. Commands accept this form, and the tests expect the
// plain lower-case form in what is sent to the server or opened.
const std::string kSuiteBraced = "{0190A000-0000-7000-8000-00000000005E}";
const std::string kNotSignedIn = "Sign in to a Quorvane server first.";

// Leaves out environmentId, requestIds and schedule, which the client then sends as null. The
// empty recipients list is also what makes a test email fail with "noRecipients".
const char* const kSuiteInput =
    R"({"name":"Nightly","iterations":1,"data":[],"delayMs":0,"enabled":true,"recipients":[],"notify":"never"})";

// Joins the command fixture, which supplies the local database and host, with a scripted server.
// Most tests script or change the server, call a command, and then look at the answer, the
// server's request log, the cached rows or the host's events.
class ServerCommandsTest : public CommandTest, public server::testing::VendorWorld {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        seed_tokens("A-ada", "R-ada");
        // The renewal token must be known to the server and kept in stores under this server's
        // address before commands run, because the session finds its sign-in there. The access
        // token is fetched with it, which is the extra request that last_request skips.
        stores->put(server.url(), "R-ada");
        host_->session = std::make_shared<server::session::ServerSession>(
            dir_ / "server.json", stores, server::session::ServerSettings{server.url(), std::nullopt});
        host_->sync = sync::runtime::new_sync_handle();
        workspace = new_workspace("One");
    }
    // Creates the workspace through the server's control interface with ada as owner, so no
    // command under test takes part. Returns the id that the server chose.
    std::string new_workspace(const std::string& name) const {
        return server.control(
            "POST", "/_control/workspaces",
            {{"name", name}, {"members", {{{"email", "ada@example.test"}, {"role", "owner"}}}}})["id"];
    }
    // A local project with one environment, shared into the workspace.
    void share_project() {
        ok("save_project", R"({"project":{"id":")" + kP1 + R"(","name":"Shop"}})");
        ok("save_environment",
           R"({"environment":{"id":")" + kE1 + R"(","name":"Env","projectId":")" + kP1 + R"("}})");
        // Sharing comes after both saves because it uploads the environment together with the
        // project; one saved later would not be part of it.
        const auto project =
            ok("share_project", R"({"projectId":")" + kP1 + R"(","workspaceId":")" + workspace + R"("})");
        EXPECT_EQ(project["name"], "Shop");
    }
    // Changes the cache behind the commands' back to set up states that are awkward to reach
    // through them. The lock is held for this one batch, so commands can run straight after it.
    void sql(const std::string& statement) {
        auto guard = lock_database(*state_);
        ASSERT_TRUE(guard.ok());
        ASSERT_TRUE(guard->db().execute_batch(statement).ok()) << statement;
    }
    // One column of one row of the cache, as text ("" for NULL).
    std::string cached(const std::string& table, const std::string& column, const std::string& id) {
        auto guard = lock_database(*state_);
        EXPECT_TRUE(guard.ok());
        std::string out;
        sqlite3_stmt* statement = nullptr;
        // Table and column names cannot be bound as parameters in SQL, so they are put into the
        // text, while the id is bound. A row that does not exist also gives "", the same as NULL.
        const std::string query =
            "SELECT COALESCE(CAST(" + column + " AS TEXT), '') FROM " + table + " WHERE id = ?1";
        EXPECT_EQ(sqlite3_prepare_v2(guard->db().handle(), query.c_str(), -1, &statement, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the id, so the binding does not
        // depend on how long the string lives.
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    }
    // The request the command itself sent (the token renewal before it
    // left out).
    Json last_request() const {
        // Searches from the newest entry back and gives a JSON null when nothing but renewals was
        // sent, so a caller checks for an object before reading fields.
        const Json all = log();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)["path"] != "/api/v1/auth/refresh") return *it;
        return nullptr;
    }

    std::string workspace;
};

TEST_F(ServerCommandsTest, RequestsGoOutAsTheServerExpectsThem) {
    // One call and the request expected from it. An empty if_match means that the header must be
    // absent, not that it is sent empty.
    struct Case {
        const char* cmd;
        std::string args;
        const char* method;
        std::string path;
        std::string query;
        std::string body;  // "-" : none at all, and no content type
        std::string if_match = "";
    };
    const std::string ws_upper = "{" + workspace + "}";
    for (char& c : const_cast<std::string&>(ws_upper))
        c = static_cast<char>(std::toupper(c));
    const Case cases[] = {
        {"delete_invite", R"({"email":"a+b c@x.io"})", "DELETE", "/api/v1/admin/invites/a%2Bb+c%40x.io", "",
         "-"},
        {"delete_invite", R"({"email":""})", "DELETE", "/api/v1/admin/invites/", "", "-"},
        {"create_invite", R"({"email":" Bo@x.io "})", "POST", "/api/v1/admin/invites", "",
         R"({"email":" Bo@x.io "})"},
        {"delete_workspace", R"({"workspaceId":")" + ws_upper + R"("})", "DELETE",
         "/api/v1/workspaces/" + workspace, "", "-"},
        {"create_workspace", R"({"name":""})", "POST", "/api/v1/workspaces", "", R"({"name":""})"},
        {"set_member_role",
         R"({"workspaceId":")" + workspace + R"(","userId":")" + kP1 + R"(","role":"Boss"})", "PUT",
         "/api/v1/workspaces/" + workspace + "/members/" + kP1, "", R"({"role":"Boss"})"},
        {"update_suite", R"({"suiteId":")" + kSuiteBraced + R"(","version":-1,"input":)" + kSuiteInput + "}",
         "PUT", "/api/v1/suites/" + kSuite, "",
         R"({"data":[],"delayMs":0,"enabled":true,"environmentId":null,"iterations":1,"name":"Nightly","notify":"never","recipients":[],"requestIds":null,"schedule":null})",
         "-1"},
        {"run_suite", R"({"suiteId":")" + kSuite + R"("})", "POST", "/api/v1/suites/" + kSuite + "/runs", "",
         "-"},
        {"list_suite_runs", R"({"suiteId":")" + kSuite + R"(","before":null})", "GET",
         "/api/v1/suites/" + kSuite + "/runs", "", "-"},
        {"list_suite_runs", R"({"suiteId":")" + kSuite + R"(","before":")" + kSuiteBraced + R"("})", "GET",
         "/api/v1/suites/" + kSuite + "/runs", "before=" + kSuite, "-"},
        {"get_suite_run", R"({"runId":")" + kSuiteBraced + R"("})", "GET", "/api/v1/suite-runs/" + kSuite, "",
         "-"},
        {"send_test_email", R"({"suiteId":")" + kSuite + R"("})", "POST",
         "/api/v1/suites/" + kSuite + "/test-email", "", "{}"},
        {"preview_schedule", R"({"schedule":"  "})", "POST", "/api/v1/schedules/preview", "",
         R"({"schedule":"  "})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + c.args);
        clear_log();
        // The result is ignored on purpose: the server may refuse several of these calls, and what
        // matters here is the request that was sent.
        call(c.cmd, c.args);
        const Json sent = last_request();
        // Stops the test when nothing was sent, since the checks below read fields of an object.
        ASSERT_TRUE(sent.is_object());
        EXPECT_EQ(sent["method"], c.method);
        EXPECT_EQ(sent["path"], c.path);
        EXPECT_EQ(sent["query"], c.query);
        // rfind with position 0 can match at the start only, so a result of 0 means that the
        // header begins with "Bearer ".
        EXPECT_EQ(sent["headers"]["authorization"].get<std::string>().rfind("Bearer ", 0), 0u);
        if (c.body == "-") {
            EXPECT_EQ(sent["body"], "");
            EXPECT_FALSE(sent["headers"].contains("content-type"));
        } else {
            EXPECT_EQ(sent["body"], c.body);
            EXPECT_EQ(sent["headers"]["content-type"], "application/json");
        }
        if (c.if_match.empty())
            EXPECT_FALSE(sent["headers"].contains("if-match"));
        else
            EXPECT_EQ(sent["headers"]["if-match"], c.if_match);
    }
}

// Each case scripts one answer and expects a pair of error code and message. The same status can
// lead to different errors, depending on the command and on whether the body can be read.
TEST_F(ServerCommandsTest, TheServersRefusalsReachTheInterface) {
    struct Case {
        const char* cmd;
        std::string args;
        const char* method;
        std::string path;
        Json answer;
        Error error;
    };
    const std::string suite = R"({"suiteId":")" + kSuite + R"("})";
    const std::string update = R"({"suiteId":")" + kSuite + R"(","version":3,"input":)" + kSuiteInput + "}";
    const std::string suite_path = "/api/v1/suites/" + kSuite;
    // One body used with different statuses and commands. For send_test_email a 422 passes its
    // code and text on as they are, preview_schedule puts "server error 422: " before the text,
    // and a 403 is "forbidden" whatever code the body names.
    const Json no_recipients = {{"code", "noRecipients"}, {"message", "No recipients"}};
    // A 409 counts as a version conflict only when the body has currentVersion; otherwise it is a
    // plain conflict. A 400 with an unreadable body gives preview_schedule an empty code and
    // message, but send_test_email a general server error. A success without a body, with a record
    // that does not fit or with text after the JSON is "decode", because these commands need a
    // result to return.
    const Case cases[] = {
        {"update_suite",
         update,
         "PUT",
         suite_path,
         {{"status", 409}, {"body", {{"code", "conflict"}, {"message", "m"}, {"currentVersion", 4}}}},
         {"versionConflict", "the item was changed on the server"}},
        {"update_suite",
         update,
         "PUT",
         suite_path,
         {{"status", 409}, {"body", {{"code", "conflict"}, {"message", "m"}}}},
         {"conflict", "server error 409: m"}},
        {"send_test_email",
         suite,
         "POST",
         suite_path + "/test-email",
         {{"status", 400}, {"body", "oops"}},
         {"server", "server error 400: "}},
        {"preview_schedule",
         R"({"schedule":"x"})",
         "POST",
         "/api/v1/schedules/preview",
         {{"status", 400}, {"body", "oops"}},
         {"", ""}},
        {"preview_schedule",
         R"({"schedule":"x"})",
         "POST",
         "/api/v1/schedules/preview",
         {{"status", 400}, {"body", {{"code", "invalidSchedule"}, {"message", "bad field"}}}},
         {"invalidSchedule", "bad field"}},
        {"send_test_email",
         suite,
         "POST",
         suite_path + "/test-email",
         {{"status", 422}, {"body", no_recipients}},
         {"noRecipients", "No recipients"}},
        {"preview_schedule",
         R"({"schedule":"x"})",
         "POST",
         "/api/v1/schedules/preview",
         {{"status", 422}, {"body", no_recipients}},
         {"noRecipients", "server error 422: No recipients"}},
        {"send_test_email",
         suite,
         "POST",
         suite_path + "/test-email",
         {{"status", 403}, {"body", no_recipients}},
         {"forbidden", "you do not have permission for this"}},
        {"list_workspaces",
         "{}",
         "GET",
         "/api/v1/workspaces",
         {{"status", 204}},
         {"decode", "unexpected server response: error decoding response body"}},
        {"list_users",
         "{}",
         "GET",
         "/api/v1/users",
         {{"status", 200},
          {"body", Json::array({{{"id", kP1}, {"email", "e"}, {"name", "n"}, {"isAdmin", false}}})}},
         {"decode", "unexpected server response: error decoding response body"}},
        {"list_invites",
         "{}",
         "GET",
         "/api/v1/admin/invites",
         {{"status", 200}, {"body", "[] x"}},
         {"decode", "unexpected server response: error decoding response body"}},
        {"get_suite",
         suite,
         "GET",
         suite_path,
         {{"status", 500}, {"body", "<html>"}},
         {"server", "server error 500: "}},
        {"remove_member",
         R"({"workspaceId":")" + workspace + R"(","userId":")" + kP1 + R"("})",
         "DELETE",
         "/api/v1/workspaces/" + workspace + "/members/" + kP1,
         {{"status", 404}},
         {"notFound", "not found on the server"}},
        {"auth_status",
         "{}",
         "GET",
         "/api/v1/me",
         {{"status", 403}},
         {"forbidden", "you do not have permission for this"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + c.answer.dump());
        // The scripted answer takes the place of the server's own for this method and path, so it
        // has to be set just before the call that should receive it.
        script(c.method, c.path, c.answer);
        EXPECT_EQ(error(c.cmd, c.args), c.error);
    }
    // Answers that are no record: any success status, whatever the body.
    script("DELETE", suite_path, {{"status", 200}, {"body", "not json"}});
    EXPECT_TRUE(ok("delete_suite", suite).is_null());
    script("POST", suite_path + "/test-email", {{"status", 202}, {"body", "queued"}});
    EXPECT_TRUE(ok("send_test_email", suite).is_null());
}

TEST_F(ServerCommandsTest, SignedOutNothingIsSent) {
    // The server address stays configured and the token store is empty, so the commands must
    // refuse for lack of a sign-in and not for lack of a server.
    host_->session = std::make_shared<server::session::ServerSession>(
        dir_ / "server.json", std::make_shared<server::client::MemoryTokenStores>(),
        server::session::ServerSettings{server.url(), std::nullopt});
    clear_log();
    const std::pair<const char*, std::string> calls[] = {
        {"list_workspaces", "{}"},
        {"list_users", "{}"},
        {"delete_invite", R"({"email":"a@b"})"},
        {"list_suites", R"({"projectId":")" + kP1 + R"("})"},
        {"run_suite", R"({"suiteId":")" + kSuite + R"("})"},
        {"send_test_email", R"({"suiteId":")" + kSuite + R"("})"},
        {"preview_schedule", R"({"schedule":""})"},
        {"sync_now", "{}"},
        {"move_project", R"({"projectId":")" + kP1 + R"("})"},
    };
    for (const auto& [cmd, args] : calls)
        EXPECT_EQ(error(cmd, args), (Error{"notLoggedIn", kNotSignedIn})) << cmd;
    // Being signed out is an ordinary answer for auth_status, not an error, and it is given
    // without asking the server.
    EXPECT_EQ(call("auth_status").json, R"({"loggedIn":false,"offline":false})");
    // Opening a run has a code and text of its own, "noServer", because it needs the server's
    // address for a link and sends no request.
    EXPECT_EQ(error("open_suite_run", R"({"workspaceId":")" + kP1 + R"(","projectId":")" + kP1 +
                                          R"(","runId":")" + kP1 + R"("})"),
              (Error{"noServer", "Sign in to a Quorvane server to open the run."}));
    EXPECT_TRUE(log().empty()) << log().dump();
    EXPECT_EQ(sync::runtime::get_sync_status(*host_->sync), sync::SyncStatus{}) << "sync_now touched nothing";
}

// Takes the commands through the server's own behaviour, without scripted answers, so each step
// relies on what the earlier ones left there.
TEST_F(ServerCommandsTest, WorkspacesSuitesAndRunsRoundTrip) {
    const auto created = ok("create_workspace", R"({"name":"Two"})");
    ASSERT_TRUE(created.is_object());
    EXPECT_EQ(created["role"], "owner");
    const std::string two = created["id"];
    auto listed = ok("list_workspaces");
    ASSERT_EQ(listed.size(), 2u);
    // The key counts here and below pin the shape of the answers, so a field that is lost or added
    // shows up even if no other check reads it.
    EXPECT_EQ(listed[1].size(), 4u) << "id, name, role, createdAt: " << listed.dump();
    EXPECT_TRUE(ok("delete_workspace", R"({"workspaceId":")" + two + R"("})").is_null());
    EXPECT_EQ(ok("list_workspaces").size(), 1u);
    EXPECT_EQ(ok("list_members", R"({"workspaceId":")" + workspace + R"("})")[0]["role"], "owner");
    EXPECT_EQ(ok("list_users").size(), 1u);
    EXPECT_EQ(ok("create_invite", R"({"email":"a+b c@x.io"})")["acceptedAt"], nullptr);
    EXPECT_TRUE(ok("delete_invite", R"({"email":"a+b c@x.io"})").is_null());
    EXPECT_TRUE(ok("list_invites").empty());

    // Suites belong to a project on the server, so the local project has to be shared before one
    // can be created.
    share_project();
    const auto suite = ok("create_suite", R"({"projectId":")" + kP1 + R"(","input":)" + kSuiteInput + "}");
    ASSERT_TRUE(suite.is_object());
    EXPECT_EQ(suite.size(), 18u) << suite.dump();
    const std::string id = suite["id"];
    const std::int64_t version = suite["version"];
    // The update names the version it is based on, and success raises it by one. Repeating it with
    // the old number must then fail, which keeps one editor from overwriting another's change
    // unnoticed.
    const auto updated = ok("update_suite", R"({"suiteId":")" + id + R"(","version":)" +
                                                std::to_string(version) + R"(,"input":)" + kSuiteInput + "}");
    EXPECT_EQ(updated["version"], version + 1);
    EXPECT_EQ(error("update_suite", R"({"suiteId":")" + id + R"(","version":)" + std::to_string(version) +
                                        R"(,"input":)" + kSuiteInput + "}"),
              (Error{"versionConflict", "the item was changed on the server"}));
    // An entry in the list has one key fewer than the 18 of a single suite.
    EXPECT_EQ(ok("list_suites", R"({"projectId":")" + kP1 + R"("})")[0].size(), 17u);
    const auto run = ok("run_suite", R"({"suiteId":")" + id + R"("})");
    const std::string run_id = run["runId"];
    const auto page = ok("list_suite_runs", R"({"suiteId":")" + id + R"("})");
    EXPECT_EQ(page["runs"].size(), 1u);
    EXPECT_EQ(page["nextBefore"], nullptr);
    const auto one = ok("get_suite_run", R"({"runId":")" + run_id + R"("})");
    EXPECT_EQ(one.size(), 18u) << one.dump();
    // The run was only just requested, so it has no finish time yet.
    EXPECT_EQ(one["finishedAt"], nullptr);
    EXPECT_EQ(error("send_test_email", R"({"suiteId":")" + id + R"("})").first, "noRecipients");
    // This schedule means 06:00 each day; the server answers with the next five times and the time
    // zone they are counted in.
    const auto preview = ok("preview_schedule", R"({"schedule":"0 6 * * *"})");
    EXPECT_EQ(preview["timezone"], "UTC");
    EXPECT_EQ(preview["next"].size(), 5u);
    EXPECT_EQ(error("preview_schedule", R"({"schedule":"nope"})").first, "invalidSchedule");
    EXPECT_TRUE(ok("delete_suite", R"({"suiteId":")" + id + R"("})").is_null());
}

// After sharing, the cached rows must match the server: the project is in the workspace and no
// longer dirty, and the environment has its first server version. Otherwise the next
// synchronisation would upload them again.
TEST_F(ServerCommandsTest, SharingRecordsTheServersCopyAndSaysSo) {
    share_project();
    EXPECT_EQ(cached("projects", "workspace_id", kP1), workspace);
    EXPECT_EQ(cached("projects", "dirty", kP1), "0");
    EXPECT_EQ(cached("environments", "server_version", kE1), "1") << "the environment went up too";
    const auto events = host_->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "sync://changed");
    // The second attempt with the same arguments is refused, so sharing is not a way to move a
    // project between workspaces.
    EXPECT_EQ(
        error("share_project", R"({"projectId":")" + kP1 + R"(","workspaceId":")" + workspace + R"("})"),
        (Error{"alreadyShared", "this item is already shared"}));
}

TEST_F(ServerCommandsTest, MovingAProject) {
    share_project();
    const std::string two = new_workspace("Two");
    const std::string move = R"({"projectId":")" + kP1 + R"(","workspaceId":")" + two + R"("})";
    const std::string move_path = "/api/v1/projects/" + kP1 + "/move";

    // The server's own text "no" is replaced by a sentence about moving, and the cached project
    // stays in its old workspace.
    script("POST", move_path, {{"status", 403}, {"body", {{"code", "forbidden"}, {"message", "no"}}}});
    EXPECT_EQ(error("move_project", move),
              (Error{"forbidden", "Only editors and owners can move shared projects."}));
    EXPECT_EQ(cached("projects", "workspace_id", kP1), workspace);

    // The environment's new version is taken only when it is the next one.
    sql("UPDATE environments SET server_version = 4 WHERE id = '" + kE1 + "'");
    // With 4 cached, a listed 7 is not the next number, so 4 is kept; a listed 5 is 4 + 1 and is
    // taken. The workspace changes in both cases.
    for (const auto& [listed, kept] : {std::pair{7, "4"}, std::pair{5, "5"}}) {
        SCOPED_TRACE(listed);
        // Puts the version back to 4, so that each round starts from the same state whatever the
        // one before it stored.
        sql("UPDATE environments SET server_version = 4 WHERE id = '" + kE1 + "'");
        script("POST", move_path,
               {{"status", 200},
                {"body",
                 {{"workspaceId", two},
                  {"version", 9},
                  {"environments", {{{"id", kE1}, {"version", listed}}}}}}});
        EXPECT_TRUE(ok("move_project", move).is_null());
        EXPECT_EQ(cached("environments", "server_version", kE1), kept);
        EXPECT_EQ(cached("environments", "workspace_id", kE1), two);
        // The project's version is taken from the answer as it is, here a jump to 9; the rule of
        // the next number applies to the environments.
        EXPECT_EQ(cached("projects", "server_version", kP1), "9");
    }
    EXPECT_EQ(host_->events().back().first, "sync://changed");
    // A dirty row still to upload that the server refuses: nothing moves.
    sql("UPDATE projects SET server_version = 1 WHERE id = '" + kP1 + "'");
    // A dirty environment has to be uploaded before the project may move. Its upload is dropped
    // three times because the HTTP client tries a dropped connection again, and a later try must
    // not get through.
    sql("UPDATE environments SET dirty = 1 WHERE id = '" + kE1 + "'");
    clear_log();
    script("PUT", "/api/v1/environments/" + kE1, {{"drop", true}}, 3);
    EXPECT_EQ(error("move_project", move),
              (Error{"offline", "Connect to the server to move a shared project."}));
    // The move itself must not have been requested, because the server would then move the project
    // without the local change.
    for (const Json& sent : log())
        EXPECT_NE(sent["path"], move_path);
}

TEST_F(ServerCommandsTest, AnUnshareWhoseLocalStepFailsLosesNothing) {
    share_project();
    // The store refuses to detach the rows after the server let the project go.
    sql("CREATE TRIGGER refuse_detach BEFORE UPDATE OF workspace_id ON projects WHEN NEW.workspace_id IS "
        "NULL "
        "BEGIN SELECT RAISE(ABORT, 'detach refused'); END;");
    // A null workspaceId asks for the project to become local again: the server deletes its copy
    // first, and the cached rows are detached after that.
    const auto failed = error("move_project", R"({"projectId":")" + kP1 + R"(","workspaceId":null})");
    EXPECT_EQ(failed.first, "sync");
    // The server no longer has the project, so the failure lies in the local step, after the point
    // where the server could still have refused.
    EXPECT_EQ(server.call("GET", "/api/v1/projects/" + kP1, nullptr, "A-ada").status, 404u);
    // The dirty mark is the record that this row holds work worth keeping. It has to be written
    // before the server is asked, since the trigger stops the later update.
    EXPECT_EQ(cached("projects", "dirty", kP1), "1") << "marked before the server was asked";
    // The trigger would also stop the synchronisation below from detaching the row.
    sql("DROP TRIGGER refuse_detach;");

    // The next full pass finds the project gone from the server and keeps
    // the local work as a copy instead of deleting it.
    const auto status = ok("sync_now");
    EXPECT_EQ(status["state"], "idle");
    const auto projects = ok("list_projects");
    ASSERT_EQ(projects.size(), 1u) << projects.dump();
    // Only the beginning of the name is compared, because the copy that was kept may have a longer
    // name than the original.
    EXPECT_EQ(projects[0]["name"].get<std::string>().rfind("Shop", 0), 0u) << projects.dump();
}

TEST_F(ServerCommandsTest, AnUnshareTheServerRefusesKeepsTheRowsAsTheyWere) {
    share_project();
    script("DELETE", "/api/v1/projects/" + kP1, {{"status", 403}});
    EXPECT_EQ(error("move_project", R"({"projectId":")" + kP1 + R"("})"),
              (Error{"forbidden", "Only editors and owners can move shared projects."}));
    // The marks set before asking the server are taken back when it refuses, or the next
    // synchronisation would upload rows that nobody changed.
    EXPECT_EQ(cached("projects", "dirty", kP1), "0");
    EXPECT_EQ(cached("environments", "dirty", kE1), "0");
    // The scripted refusal is used up, so this call reaches the server's normal behaviour. Leaving
    // workspaceId out means the same as null.
    EXPECT_TRUE(ok("move_project", R"({"projectId":")" + kP1 + R"("})").is_null());
    EXPECT_EQ(cached("projects", "workspace_id", kP1), "");
    // Once detached, the environment counts as changed, so sharing the project again has something
    // to upload.
    EXPECT_EQ(cached("environments", "dirty", kE1), "1");
}

TEST_F(ServerCommandsTest, TheSignInStatusSurvivesAnUnreachableServer) {
    const auto online = ok("auth_status");
    ASSERT_TRUE(online.is_object());
    EXPECT_EQ(online["user"]["email"], "ada@example.test");
    // Scripted twice so that a second attempt is refused as well. A server that answers and
    // refuses means signed out, while one that cannot be reached leaves the sign-in standing.
    script("GET", "/api/v1/me", {{"status", 401}}, 2);
    EXPECT_EQ(call("auth_status").json, R"({"loggedIn":false,"offline":false})") << "a refused session";
    // (The HTTP client tries a dropped connection again; spare drops are
    // left for nobody at the end.)
    script("GET", "/api/v1/me", {{"drop", true}}, 3);
    // No answer arrives, so the user comes from what the session remembered of the first call, and
    // "offline" tells the interface that it was not confirmed.
    EXPECT_EQ(ok("auth_status"), (Json{{"loggedIn", true}, {"user", online["user"]}, {"offline", true}}));
}

TEST_F(ServerCommandsTest, SyncNowReportsThePassAndASignOutWins) {
    const auto status = ok("sync_now");
    EXPECT_EQ(status["state"], "idle");
    EXPECT_NE(status["lastSyncAt"], nullptr);
    EXPECT_EQ(host_->events().back().first, "sync://status");

    // Holding this answer back stops the second pass in the middle, so that the sign-out falls
    // inside it for certain and not by luck of timing.
    script("GET", "/api/v1/workspaces", {{"hold", true}});
    auto late = std::async(std::launch::async, [this] { return call("sync_now"); });
    // The sign-out must wait until the pass is held at the server; earlier, sync_now could start
    // after it and never be overtaken.
    ASSERT_TRUE(server.wait_for_held(1));
    EXPECT_EQ(ok("logout")["loggedIn"], false);
    server.release_held();
    const Answer answer = late.get();
    ASSERT_TRUE(answer.ok) << answer.json;
    // The late pass succeeds as a command but reports the state left by the sign-out. Neither its
    // status nor the last event may go back to "idle".
    EXPECT_EQ(answer.value()["state"], "loggedOut");
    EXPECT_EQ(sync::runtime::get_sync_status(*host_->sync).state, sync::SyncState::logged_out);
    EXPECT_EQ(host_->events().back().second.find("\"idle\""), std::string::npos);
}

TEST_F(ServerCommandsTest, ASignInThatOutlivesAChangeOfServerRemembersNobody) {
    // Login does not return until the browser part is done, so it runs on a thread of its own
    // while the test plays the browser.
    auto login = std::async(std::launch::async, [this] { return call("login"); });
    ASSERT_TRUE(async::testing::eventually([&] { return !host_->opened().empty(); }));
    // The first opened link starts the sign-in. It is copied before the settings change, so it
    // still belongs to the old server.
    const std::string start = host_->opened().front();
    ASSERT_FALSE(start.empty());
    // The address is stored without its trailing slash and blank, which is why the answer differs
    // from the argument.
    EXPECT_EQ(ok("set_server_settings", R"({"baseUrl":"http://127.0.0.1:9/ "})")["baseUrl"],
              "http://127.0.0.1:9");
    const auto redirect = server::testing::raw_get(start);
    ASSERT_TRUE(redirect);
    // Following the redirect by hand completes the sign-in, as the browser would, and lets the
    // waiting login return.
    ASSERT_TRUE(server::testing::raw_get(server::testing::raw_header(*redirect, "location")));
    const Answer answer = login.get();
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_EQ(answer.value()["user"]["email"], "ada@example.test");
    // Login still answers with the user, but that user belongs to the former server, so neither
    // the session nor the settings file may remember the name, and synchronisation must not start.
    EXPECT_FALSE(host_->session->signed_in_user_snapshot());
    EXPECT_FALSE(sync::runtime::sync_running(*host_->sync));
    const auto file = server::testing::read_file(dir_ / "server.json");
    ASSERT_TRUE(file);
    EXPECT_NE(file->find("\"lastUser\": null"), std::string::npos) << *file;
}

TEST_F(ServerCommandsTest, PublishedPages) {
    share_project();
    // Saves a second project under kE1 that is never shared, for the case where there are no
    // published docs to open.
    ok("save_project", R"({"project":{"id":")" + kE1 + R"(","name":"Local"}})");
    const std::string upper_p1 = "{0190A000-0000-7000-8000-000000000001}";
    EXPECT_TRUE(ok("open_docs", R"({"projectId":")" + upper_p1 + R"(","requestId":null})").is_null());
    // The id kE1 names an environment and a project here, but no request in the shared project, so
    // the request is not found.
    EXPECT_EQ(error("open_docs", R"({"projectId":")" + kP1 + R"(","requestId":")" + kE1 + R"("})"),
              (Error{"notFound", "request " + kE1 + " not found"}));
    EXPECT_EQ(error("open_docs", R"({"projectId":")" + kE1 + R"("})"),
              (Error{"notShared", "Share the project to publish its docs."}));
    EXPECT_TRUE(ok("open_suite_run", R"({"workspaceId":")" + workspace + R"(","projectId":")" + upper_p1 +
                                         R"(","runId":")" + kSuiteBraced + R"("})")
                    .is_null());
    host_->refuse_links = true;
    EXPECT_EQ(error("open_docs", R"({"projectId":")" + kP1 + R"("})"),
              (Error{"openFailed", "Could not open the docs."}));
    EXPECT_EQ(error("login"), (Error{"openBrowser", "Could not open the web browser."}));
    const auto opened = host_->opened();
    // Attempts that the host refused, or that failed before reaching it, leave no entry, so just
    // the two successful openings are listed, with their ids in plain lower case.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], server.url() + "/docs/" + workspace + "/" + kP1);
    EXPECT_EQ(opened[1], server.url() + "/docs/" + workspace + "/" + kP1 + "/runs/" + kSuite);
    host_->refuse_links = false;
    stores->put(server.url(), "");
    host_->session = std::make_shared<server::session::ServerSession>(
        dir_ / "server.json", std::make_shared<server::client::MemoryTokenStores>(),
        server::session::ServerSettings{server.url(), std::nullopt});
    // The project is still shared in the cache, but a session without a sign-in gives no server
    // for the link, so that is what the error names.
    EXPECT_EQ(error("open_docs", R"({"projectId":")" + kP1 + R"("})"),
              (Error{"noServer", "Sign in to a Quorvane server to open the docs."}));
}

TEST_F(ServerCommandsTest, UpdateCheck) {
    host_->update_feed = server.url() + "/downloads/";
    // The messages name the host without its port, so the same text also fits the second address
    // at the end of this test.
    const std::string reach = "Couldn't reach 127.0.0.1 to check for updates.";
    const std::string read = "The update information on 127.0.0.1 couldn't be read.";
    struct Case {
        Json latest;
        bool available;
        std::string failure;  // empty: an answer
    };
    // Leading zeros do not matter: 000.003.000 counts as 0.3.0 and is newer, and the answer
    // repeats it as written. The running version itself and 0.1.0 are no update. A version with a
    // letter or two parts is unreadable, while an error status counts as not reached.
    const Case cases[] = {
        {{{"version", "000.003.000"}}, true, ""}, {{{"version", std::string(kVersion)}}, false, ""},
        {{{"version", "0.1.0"}}, false, ""},      {{{"version", "v0.3.0"}}, false, read},
        {{{"version", "0.3"}}, false, read},      {{{"status", 404}}, false, reach},
        {{{"status", 500}}, false, reach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest.dump());
        server.control("PUT", "/_control/latest", c.latest);
        if (!c.failure.empty()) {
            EXPECT_EQ(error("check_for_update"), (Error{"updateCheckFailed", c.failure}));
            continue;
        }
        const auto info = ok("check_for_update");
        // Comparing the dumped text fixes the four keys and their types. The download address
        // leads to the server's root page and not to the feed's folder.
        EXPECT_EQ(info.dump(), Json({{"currentVersion", std::string(kVersion)},
                                     {"downloadUrl", server.url() + "/#download"},
                                     {"latestVersion", c.latest["version"]},
                                     {"updateAvailable", c.available}})
                                   .dump());
    }
    host_->update_feed = "http://127.0.0.1:9/downloads/";
    EXPECT_EQ(error("check_for_update"), (Error{"updateCheckFailed", reach}));
}

TEST_F(ServerCommandsTest, TheUpdateFeedIsOneObjectAndAnythingElseIsUnreadable) {
    host_->update_feed = server.url() + "/downloads/";
    const std::string read = "The update information on 127.0.0.1 couldn't be read.";
    struct Case {
        const char* feed;
        bool readable;
    };
    // White space around the object and further keys are allowed, and the "0.9.0" in the notes
    // must not be taken for the version. Arrays, plain strings, numbers and null are refused even
    // when they contain a valid version.
    const Case cases[] = {
        {R"({"version":"0.3.0"})", true},
        {" \t\r\n{\"notes\":[\"0.9.0\"],\"version\":\"0.3.0\"}\n", true},
        {R"(["0.3.0"])", false},
        {R"([{"version":"0.3.0"}])", false},
        {R"("0.3.0")", false},
        {"3", false},
        {"null", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feed);
        script("GET", "/downloads/latest.json", {{"status", 200}, {"body", c.feed}});
        if (!c.readable) {
            EXPECT_EQ(error("check_for_update"), (Error{"updateCheckFailed", read}));
            continue;
        }
        const auto info = ok("check_for_update");
        EXPECT_EQ(info["latestVersion"], "0.3.0");
        EXPECT_EQ(info["updateAvailable"], true);
    }
}

// A version is exactly three runs of digits with a single dot between them. Signs, blanks,
// suffixes and empty parts give no value; nothing is trimmed or guessed.
TEST(VersionParts, ThreeRunsOfDigits) {
    // All bits set is 18446744073709551615, the largest value a part can hold. One more has to be
    // refused and not wrap round to 0, which would make a huge version look old.
    const std::uint64_t max = ~std::uint64_t{0};
    const std::pair<const char*, std::optional<VersionParts>> cases[] = {
        {"0.2.12", VersionParts{0, 2, 12}},
        {"00.03.000", VersionParts{0, 3, 0}},
        {"18446744073709551615.0.1", VersionParts{max, 0, 1}},
        {"18446744073709551616.0.1", std::nullopt},
        {"v0.3.0", std::nullopt},
        {"0.3", std::nullopt},
        {"0.3.0.1", std::nullopt},
        {"0.3.", std::nullopt},
        {"0..3", std::nullopt},
        {"0.3.0-beta", std::nullopt},
        {" 0.3.0", std::nullopt},
        {"+0.3.0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_version_parts(text), expected) << text;
}

}  // namespace
}  // namespace quorvane::commands::testing
