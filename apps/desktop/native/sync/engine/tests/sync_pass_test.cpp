// Full and single-document passes against the stand-in vendor server: what
// is fetched, stored, kept and removed, which requests are sent, what a
// pass that fails half way still reports, and a document that cannot be
// fetched keeping none of the others away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/testing/sync_world.h"
#include "core/server/records/answers.h"

namespace quorvane::sync::engine {
namespace {

using server::testing::run;
using testing::environment_doc;
using testing::Json;
using testing::kAda;
using testing::project_doc;
using testing::Rows;

using testing::kOrders;
using testing::kShop;
using testing::kEnv;
const std::string kLocal = "0190aaaa-0000-7000-8000-0000000000f1";

// GoogleTest builds a new fixture object for each test, and the world is a base of it, so every
// test sets up its own. Bases are built before members, which lets the initialiser of `one`
// already ask the server for a workspace.
class PassTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    std::string one = workspace("One");
    PassOutcome pass(SyncCommand command) { return run(pool, run_sync_command(client, host, command)); }
    PassOutcome full() { return pass(SyncCommand::full_sync()); }
    PassOutcome changed(DocKind kind, const std::string& id) {
        return pass(SyncCommand::document_changed(kind, text::parse_uuid(id).value()));
    }
    // Checks the optional before reading it, so it can also be compared directly in an assertion.
    // Elsewhere `*outcome.error` stands inside a streamed message, which GoogleTest evaluates just
    // when the assertion has failed.
    static std::string error_of(const PassOutcome& outcome) {
        return outcome.error ? cache_error_display(*outcome.error) : "";
    }
};

TEST_F(PassTest, AFullPassBringsInWhatChangedAndAsksNothingMoreOnceInStep) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    put_remote(one, DocKind::environment, environment_doc(kEnv, "Env", kOrders));
    PassOutcome first = full();
    ASSERT_TRUE(first.ok()) << error_of(first);
    EXPECT_EQ(first.report.pulled, 2u);
    // A row reads as id, document text, workspace id, server version and dirty flag, all as text.
    // The expected "1" and "0" mean stored from version 1 with no local edit waiting.
    EXPECT_EQ(rows(DocKind::project),
              (Rows{{kOrders, project_doc(kOrders, "Orders").dump(), one, "1", "0"}}));
    EXPECT_EQ(host->query_one("SELECT project_id FROM environments"), kOrders);

    clear_log();
    PassOutcome again = full();
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.report.empty());
    // The exact list in its exact order is the point: the workspaces first, then the two listings
    // of the one workspace, and no GET for a single document, since version 1 is listed and
    // version 1 is stored.
    EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/v1/workspaces",
                                                    "GET /api/v1/workspaces/" + one + "/projects",
                                                    "GET /api/v1/workspaces/" + one + "/environments"}));

    // A new version is fetched over a clean row; a dirty row at the listed
    // version costs nothing.
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders v2"));
    edit_local(DocKind::environment, kEnv, environment_doc(kEnv, "Env edited", kOrders));
    clear_log();
    PassOutcome third = full();
    ASSERT_TRUE(third.ok()) << error_of(third);
    // One and not two: Orders is listed at 2 against a stored 1, while the environment's upload
    // has already moved its row to the version the server then lists.
    EXPECT_EQ(third.report.pulled, 1u);
    EXPECT_EQ(third.report.uploaded, 1u) << "the edited environment went up first";
    EXPECT_EQ(local_doc(DocKind::project, kOrders), project_doc(kOrders, "Orders v2"));
}

TEST_F(PassTest, AFullPassReportsTheWorkspacesItReadWithTheRolesAndOtherPassesNone) {
    user("bob@example.test");
    // Ada is a viewer and Bob the owner, so the expected "viewer" shows that the report carries
    // the signed-in user's role and not the owner's.
    const std::string team = workspace("Team", {{kAda, "viewer"}, {"bob@example.test", "owner"}});
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    ASSERT_TRUE(outcome.report.workspaces);
    std::vector<std::string> seen;
    for (const auto& w : *outcome.report.workspaces)
        seen.push_back(text::to_string(w.id) + " " + w.name + " " + w.role);
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected = {one + " One owner", team + " Team viewer"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
    // `empty()` has to leave the workspace list out of account; otherwise no full pass could count
    // as having done nothing.
    EXPECT_TRUE(outcome.report.empty()) << "what a pass saw is nothing it did";

    EXPECT_FALSE(pass(SyncCommand::tick()).report.workspaces);
    EXPECT_FALSE(changed(DocKind::project, kOrders).report.workspaces);
}

TEST_F(PassTest, ADirtyRowWhoseListedVersionMovedIsPulledAsAConflictNeverOverwritten) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    ASSERT_TRUE(full().ok());
    put_remote(one, DocKind::project, project_doc(kOrders, "theirs"));
    edit_local(DocKind::project, kOrders, project_doc(kOrders, "mine"));
    // The upload of "mine" is refused once the server moved on; the pull
    // keeps it as a copy.
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(local_doc(DocKind::project, kOrders), project_doc(kOrders, "theirs"));
    // Exactly one: the refused upload has already dealt with the document, and the listing at
    // version 2 must not raise the same conflict again. The two rows are the server's text under
    // the original id and "mine" under a new one.
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(rows(DocKind::project).size(), 2u);
}

// Three rows meet the second pass in different states: Orders is clean and deleted on the server,
// Shop is edited and its workspace is gone, and kLocal was never uploaded. Absence from the server
// means removal for the first, a copy for the second and nothing for the third, which is simply
// uploaded.
TEST_F(PassTest, SharedRowsTheServerNoLongerListsAreRemovedOrKeptAsCopies) {
    const std::string gone = workspace("Gone");
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    put_remote(gone, DocKind::project, project_doc(kShop, "Shop"));
    ASSERT_TRUE(full().ok());
    // Here: a never-uploaded row in a listed workspace, a never-uploaded row
    // in the workspace that goes, and the project of that workspace edited.
    put_local(DocKind::project, kLocal, project_doc(kLocal, "new"), one, std::nullopt, true);
    ASSERT_EQ(server.call("DELETE", "/api/v1/workspaces/" + gone, nullptr, ada_token).status, 204u);
    edit_local(DocKind::project, kShop, project_doc(kShop, "Shop edited"));
    // Orders was deleted on the server by someone else.
    ASSERT_EQ(server.call("DELETE", "/api/v1/projects/" + kOrders, nullptr, ada_token).status, 204u);

    // The upload fails for the edited Shop (its workspace is gone), so the
    // pass first uploads kLocal and then meets Shop's 404.
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(outcome.report.uploaded, 1u);
    EXPECT_EQ(outcome.report.removed, 1u) << "the clean Orders";
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::deleted_on_server);
    EXPECT_EQ(outcome.report.conflicts[0].name, "Shop edited");
    const Rows left = rows(DocKind::project);
    ASSERT_EQ(left.size(), 2u);
    bool kept_new = false;
    for (const auto& row : left) {
        // The copy's id is made during the pass and cannot be named here, so whichever row is not
        // kLocal has to be the copy. Its name is checked by its beginning alone.
        if (row[0] == kLocal)
            kept_new = true;
        else
            EXPECT_TRUE(
                Json::parse(row[1])["name"].get<std::string>().starts_with("Shop edited (conflicted copy "));
    }
    EXPECT_TRUE(kept_new);
}

TEST_F(PassTest, AWorkspaceWhoseListingIsRefusedIsLeftAloneForThisPass) {
    const std::string other = workspace("Other");
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    put_remote(other, DocKind::project, project_doc(kShop, "Shop"));
    ASSERT_TRUE(full().ok());
    // Shop is really deleted on the server, so the test would fail if a refused listing were read
    // as an empty one: Shop would then count as no longer listed and be removed.
    server.call("DELETE", "/api/v1/projects/" + kShop, nullptr, ada_token);
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders v2"));
    script("GET", "/api/v1/workspaces/" + other + "/projects",
           {{"status", 403}, {"body", {{"code", "forbidden"}, {"message", "no"}}}});
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(outcome.report.pulled, 1u);
    EXPECT_EQ(outcome.report.removed, 0u) << "Shop stays until its workspace can be listed";
    EXPECT_EQ(rows(DocKind::project).size(), 2u);
}

TEST_F(PassTest, ADocumentMovedToAnotherVisibleWorkspaceIsMovedNotRemoved) {
    const std::string two = workspace("Two");
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    ASSERT_TRUE(full().ok());
    put_remote(two, DocKind::project, project_doc(kOrders, "Orders"));  // now in Two, next version
    // One's listing no longer has Orders, but Two's does. Whether a row is to be removed can
    // therefore not be settled from one listing; the other visible workspaces have to be looked at
    // too.
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(outcome.report.removed, 0u);
    EXPECT_EQ(outcome.report.pulled, 1u);
    EXPECT_EQ(rows(DocKind::project)[0][2], two);
}

// The upload stage runs before the first listing, so the conflicted copy already exists when the
// workspaces cannot be read. The outcome has to carry the error and the report side by side;
// without the report the user would find a new row with no word about it.
TEST_F(PassTest, AFailureAfterConflictedCopiesStillReportsThem) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    ASSERT_TRUE(full().ok());
    put_remote(one, DocKind::project, project_doc(kOrders, "theirs"));
    edit_local(DocKind::project, kOrders, project_doc(kOrders, "mine"));
    script("GET", "/api/v1/workspaces",
           {{"status", 500}, {"body", {{"code", "down"}, {"message", "maintenance"}}}});
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(error_of(outcome), "server error 500: maintenance");
    ASSERT_EQ(outcome.report.conflicts.size(), 1u) << "the copy the upload made is not lost from view";
}

TEST_F(PassTest, ListedButGoneBeforeItsFetchIsToldAndThePassGoesOn) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    // Scripted for one request while the project stays on the server: the listing names it, its
    // GET says 404, and the following pass finds the script used up and fetches it normally.
    script("GET", "/api/v1/projects/" + kOrders,
           {{"status", 404}, {"body", {{"code", "notFound"}, {"message", "gone"}}}});
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(
        outcome.report.messages,
        std::vector<std::string>{
            "the project \"Orders\" could not be downloaded: not found on the server (id " + kOrders + ")"});
    PassOutcome next = full();
    ASSERT_TRUE(next.ok()) << error_of(next);
    EXPECT_TRUE(next.report.messages.empty()) << "the next pass reconciles";
}

TEST_F(PassTest, AListingThatNamesEachDocumentTwiceFetchesEachOnce) {
    for (const auto& [id, name] : {std::pair{kOrders, "Orders"}, std::pair{kShop, "Shop"}})
        put_remote(one, DocKind::project, project_doc(id, name));
    const std::string listing = "/api/v1/workspaces/" + one + "/projects";
    const Json listed = server.call("GET", listing, nullptr, ada_token).json();
    Json twice = listed;
    // The loop walks `listed` and appends to `twice`, since appending to the array being walked
    // would invalidate its iterators. Summaries A, B become A, B, A, B, each pair with the same
    // version.
    for (const Json& summary : listed)
        twice.push_back(summary);
    script("GET", listing, {{"status", 200}, {"body", twice}});
    clear_log();
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(outcome.report.pulled, 2u);
    const std::vector<std::string> sent = requests();
    for (const std::string& id : {kOrders, kShop})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "GET /api/v1/projects/" + id), 1) << id;
}

// No row is dirty, so no upload goes ahead and the workspace list is the first call. That it is
// also the last entry in the log shows that nothing more was tried after it failed.
TEST_F(PassTest, FullSyncOfflineFailsWithTheFirstServerCall) {
    script("GET", "/api/v1/workspaces", {{"drop", true}},
           3);  // the HTTP client tries a dropped reused connection again
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is_server(server::ServerErrorKind::Offline)) << error_of(outcome);
    EXPECT_EQ(requests().back(), "GET /api/v1/workspaces");
}

// The steps build on one another, so their order is part of the test. On the server Orders goes 1,
// 2, 3, deleted; the row here is absent, stored at 1, dirty at 1, replaced by 2 with a copy beside
// it, stored at 3 and at last removed.
TEST_F(PassTest, AChangedDocumentIsBroughtUpToDate) {
    const Json orders = put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    struct Step {
        const char* what;
        std::function<void()> before;
        DocKind kind;
        std::string id;
        std::uint32_t pulled;
        std::size_t conflicts;
        std::uint32_t removed;
        std::string message = {};
    };
    const Step steps[] = {
        {"its fetch failing: told, and nothing changes",
         [&] {
             // Answers one GET, so the next step can fetch the same project. The expected text
             // says "a project" because with no listing and no row here there is no name to give.
             script("GET", "/api/v1/projects/" + kOrders,
                    {{"status", 502}, {"body", {{"code", "gateway"}, {"message", "bad gateway"}}}});
         },
         DocKind::project, kOrders, 0, 0, 0,
         "a project could not be downloaded: server error 502: bad gateway (id " + kOrders + ")"},
        {"unknown here: stored", [] {}, DocKind::project, kOrders, 1, 0, 0},
        {"same version, dirty: nothing",
         [&] { edit_local(DocKind::project, kOrders, project_doc(kOrders, "mine")); }, DocKind::project,
         kOrders, 0, 0, 0},
        {"newer version over a dirty row: a copy",
         [&] { put_remote(one, DocKind::project, project_doc(kOrders, "theirs")); }, DocKind::project,
         kOrders, 0, 1, 0},
        {"newer version over a clean row: stored",
         [&] { put_remote(one, DocKind::project, project_doc(kOrders, "v3")); }, DocKind::project, kOrders, 1,
         0, 0},
        {"404 for a local document: nothing",
         [&] {
             // No workspace and no version: the row was never shared. The server answers 404 for
             // it just as for a deleted document, and the row must stay all the same.
             put_local(DocKind::environment, kLocal, environment_doc(kLocal, "L", kShop), std::nullopt,
                       std::nullopt, true, kShop);
         },
         DocKind::environment, kLocal, 0, 0, 0},
        {"gone from the server: removed",
         [&] { server.call("DELETE", "/api/v1/projects/" + kOrders, nullptr, ada_token); }, DocKind::project,
         kOrders, 0, 0, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        PassOutcome outcome = changed(step.kind, step.id);
        ASSERT_TRUE(outcome.ok()) << error_of(outcome);
        EXPECT_EQ(outcome.report.pulled, step.pulled);
        EXPECT_EQ(outcome.report.conflicts.size(), step.conflicts);
        EXPECT_EQ(outcome.report.removed, step.removed);
        EXPECT_EQ(outcome.report.messages,
                  step.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.message});
    }
    EXPECT_EQ(host->query_one("SELECT COUNT(*) FROM environments"), "1")
        << "the local environment is untouched";
}

// Twenty projects in one workspace, listed in the order they were put
// there: the first, "Broken", is the one whose fetch fails.
struct TwentyProjects : testing::SyncWorld {
    enum class Row { absent, clean, dirty };
    static constexpr const char* kBroken = "0190bbbb-0000-7000-8000-000000000000";

    std::string one = workspace("One");
    std::vector<std::string> good;

    // The broken project at version 2 on the server; here as `row` says,
    // from version 1.
    explicit TwentyProjects(Row row) {
        // The first put makes version 1 and the second, further down, version 2. A local row is
        // placed at version 1, so whatever its state the listing shows something newer to fetch.
        put_remote(one, DocKind::project, project_doc(kBroken, "Broken"));
        if (row != Row::absent) {
            Json mine = project_doc(kBroken, "Broken");
            mine["description"] = "mine";
            put_local(DocKind::project, kBroken, row == Row::dirty ? mine : project_doc(kBroken, "Broken"),
                      one, 1, row == Row::dirty);
        }
        Json theirs = project_doc(kBroken, "Broken");
        theirs["description"] = "theirs";
        put_remote(one, DocKind::project, theirs);
        // Nineteen projects, 1 to 19. The zero before a single digit, as in "07", gives each id
        // its full length and makes text order the same as number order, on which comparing `good`
        // with a result sorted by id relies.
        for (int i = 1; i < 20; ++i) {
            good.push_back("0190bbbb-0000-7000-8000-0000000000" + std::string(i < 10 ? "0" : "") +
                           std::to_string(i));
            put_remote(one, DocKind::project, project_doc(good.back(), "Good " + std::to_string(i)));
        }
    }
    PassOutcome full() {
        return server::testing::run(pool, run_sync_command(client, host, SyncCommand::full_sync()));
    }
    void break_fetch(Json script) const {
        // The caller gives the kind of failure; method, path and count are added to this
        // function's own copy. A hundred times outlasts the client's repeated tries and a second
        // fetch in the same pass, so the failure holds until the script is deleted.
        script["method"] = "GET";
        script["path"] = std::string("/api/v1/projects/") + kBroken;
        script["times"] = 100;
        server.control("POST", "/_control/script", script);
    }
    Rows broken_row() {
        return host->query(std::string("SELECT * FROM projects WHERE id = '") + kBroken + "'");
    }
    std::vector<std::string> good_here() {
        std::vector<std::string> out;
        for (const auto& row : host->query(std::string("SELECT id FROM projects WHERE id <> '") + kBroken +
                                           "' AND dirty = 0 ORDER BY id"))
            out.push_back(row[0]);
        return out;
    }
};

// Folders inside folders, deeper than any document's answer is read.
std::string too_deep_answer(const std::string& workspace_id) {
    std::string items = "[]";
    // Each round wraps the list so far in one folder, adding an array and an object. Seventy
    // rounds give 71 arrays and 70 objects, and with the answer and its "doc" around them 143
    // levels.
    for (int i = 0; i < 70; ++i)
        items = R"([{"type":"folder","id":"0190bbbb-0000-7000-8000-0000000000ff","name":"f","items":)" +
                items + "}]";
    return std::string(R"({"id":")") + TwentyProjects::kBroken + R"(","workspaceId":")" + workspace_id +
           R"(","version":2,"doc":{"id":")" + TwentyProjects::kBroken + R"(","name":"Broken","items":)" +
           items + "}}";
}

TEST(PassFailures, ADocumentThatCannotBeFetchedIsNamedAndKeepsNoneOfTheOthersAwayUntilItIsMended) {
    using Row = TwentyProjects::Row;
    const std::string id = TwentyProjects::kBroken;
    const std::string broken = "the project \"Broken\" ";
    const std::string decoding =
        broken + "could not be downloaded: unexpected server response: error decoding response body";
    const struct {
        const char* what;
        std::function<Json(const std::string& workspace)> script;
        std::string message;
    } failures[] = {
        {"a server error",
         [](const std::string&) {
             return Json{{"status", 500}, {"body", {{"code", "boom"}, {"message", "boom"}}}};
         },
         broken + "could not be downloaded: server error 500: boom"},
        {"a body cut short",
         [](const std::string&) {
             return Json{{"cutAfter", 10}};
         },
         decoding},
        {"past the answers' limit",
         [](const std::string&) {
             // One byte past the limit of 67108864. The expected size reads 64.1 and not 64.0
             // because it is rounded up to a tenth, so a refused size is not shown as equal to the
             // limit.
             return Json{{"padTo", server::records::kJsonAnswerLimitBytes + 1}};
         },
         broken + "is too large to download (64.1 MiB; the limit is 64 MiB)"},
        {"folders nested too deep",
         [](const std::string& workspace) {
             return Json{{"status", 200}, {"body", too_deep_answer(workspace)}};
         },
         decoding},
        // As a worker that crashes on this document, while the server
        // answers everything else.
        {"the connection closed with no answer",
         [](const std::string&) {
             // The same dropped connection ends the pass in the next test, where the server also
             // stops answering everything after it.
             return Json{{"drop", true}};
         },
         broken + "could not be downloaded: no answer from the server"},
    };
    for (const auto& failure : failures) {
        for (const Row row : {Row::absent, Row::clean, Row::dirty}) {
            SCOPED_TRACE(std::string(failure.what) + (row == Row::absent  ? ", no row here"
                                                      : row == Row::clean ? ", a clean row"
                                                                          : ", a dirty row"));
            TwentyProjects world(row);
            const Rows before = world.broken_row();
            world.break_fetch(failure.script(world.one));

            PassOutcome outcome = world.full();
            ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
            EXPECT_EQ(world.good_here(), world.good) << "all nineteen others are in";
            ASSERT_FALSE(outcome.report.messages.empty());
            // The number of messages is left open: with a dirty row, the upload stage wants the
            // server's copy after its refusal and the pull wants it again later, so both may name
            // the document. Each message must be this same text.
            for (const std::string& message : outcome.report.messages)
                EXPECT_EQ(message, failure.message + " (id " + id + ")");
            // Keeping the old version 1 is also what lets the next pass see that version 2 is
            // still to be fetched.
            EXPECT_EQ(world.broken_row(), before) << "its row is as it was";
            SyncStatus status;
            apply_sync_error(status, outcome, text::now_utc());
            EXPECT_EQ(status.state, SyncState::idle) << "one document's trouble is not the server's";
            EXPECT_EQ(status.last_error, outcome.report.messages[0]);

            world.server.control("DELETE", "/_control/script");
            PassOutcome mended = world.full();
            ASSERT_TRUE(mended.ok()) << cache_error_display(*mended.error);
            EXPECT_TRUE(mended.report.messages.empty()) << ::testing::PrintToString(mended.report.messages);
            const Rows now = world.broken_row();
            ASSERT_EQ(now.size(), 1u);
            EXPECT_EQ(Json::parse(now[0][1])["description"], "theirs");
            EXPECT_EQ(now[0][3], "2");
            // Just a dirty row has work to keep, and its copy is made in this pass, when the
            // server's text has come to take its place; a clean or absent row is simply filled
            // with version 2.
            EXPECT_EQ(mended.report.conflicts.size(), row == Row::dirty ? 1u : 0u)
                << "the local work kept as a copy";
        }
    }
}

TEST(PassFailures, FailuresOfTheWholePassStillEndIt) {
    const std::string id = TwentyProjects::kBroken;
    const struct {
        const char* what;
        // Empty stands for the projects listing of the workspace, whose path cannot be written
        // down before the world exists.
        std::string path;
        Json script;
        server::ServerErrorKind kind;
    } failures[] = {
        // No answer for the document, nor for anything after it.
        {"the server gone",
         "/api/v1/projects/" + id,
         {{"drop", true}, {"stop", true}},
         server::ServerErrorKind::Offline},
        {"the listing failing",
         "",
         {{"status", 500}, {"body", {{"code", "down"}, {"message", "later"}}}},
         server::ServerErrorKind::Server},
        // Refused, renewed and refused again.
        {"the session refused",
         "/api/v1/projects/" + id,
         {{"status", 401}, {"times", 2}},
         server::ServerErrorKind::SessionExpired},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.what);
        TwentyProjects world(TwentyProjects::Row::absent);
        Json script = failure.script;
        script["method"] = "GET";
        script["path"] =
            failure.path.empty() ? "/api/v1/workspaces/" + world.one + "/projects" : failure.path;
        world.server.control("POST", "/_control/script", script);
        PassOutcome outcome = world.full();
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->is_server(failure.kind)) << cache_error_display(*outcome.error);
        // Broken comes first in the listing, so an end at its fetch leaves no good project stored;
        // with the listing failing, none is even known.
        EXPECT_TRUE(world.good_here().empty()) << "nothing after it";
    }
}

}  // namespace
}  // namespace quorvane::sync::engine
