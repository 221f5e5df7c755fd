// Full and single-document passes against the stand-in vendor server: what
// is fetched, stored, kept and removed, which requests are sent, and what a
// pass that fails half way still reports.

#include <gtest/gtest.h>

#include <algorithm>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/testing/sync_world.h"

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

class PassTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    std::string one = workspace("One");
    PassOutcome pass(SyncCommand command) { return run(pool, run_sync_command(client, host, command)); }
    PassOutcome full() { return pass(SyncCommand::full_sync()); }
    PassOutcome changed(DocKind kind, const std::string& id) {
        return pass(SyncCommand::document_changed(kind, text::parse_uuid(id).value()));
    }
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
    EXPECT_EQ(rows(DocKind::project),
              (Rows{{kOrders, project_doc(kOrders, "Orders").dump(), one, "1", "0"}}));
    EXPECT_EQ(host->query_one("SELECT project_id FROM environments"), kOrders);

    clear_log();
    PassOutcome again = full();
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.report.empty());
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
    EXPECT_EQ(third.report.pulled, 1u);
    EXPECT_EQ(third.report.uploaded, 1u) << "the edited environment went up first";
    EXPECT_EQ(local_doc(DocKind::project, kOrders), project_doc(kOrders, "Orders v2"));
}

TEST_F(PassTest, AFullPassReportsTheWorkspacesItReadWithTheRolesAndOtherPassesNone) {
    user("bob@example.test");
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
    ASSERT_EQ(outcome.report.conflicts.size(), 1u);
    EXPECT_EQ(rows(DocKind::project).size(), 2u);
}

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
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.ok()) << error_of(outcome);
    EXPECT_EQ(outcome.report.removed, 0u);
    EXPECT_EQ(outcome.report.pulled, 1u);
    EXPECT_EQ(rows(DocKind::project)[0][2], two);
}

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

TEST_F(PassTest, ListedButGoneBeforeItsFetchEndsThePass) {
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    script("GET", "/api/v1/projects/" + kOrders,
           {{"status", 404}, {"body", {{"code", "notFound"}, {"message", "gone"}}}});
    PassOutcome outcome = full();
    EXPECT_EQ(error_of(outcome), "not found on the server");
    EXPECT_TRUE(full().ok()) << "the next pass reconciles";
}

TEST_F(PassTest, FullSyncOfflineFailsWithTheFirstServerCall) {
    script("GET", "/api/v1/workspaces", {{"drop", true}},
           3);  // the HTTP client tries a dropped reused connection again
    PassOutcome outcome = full();
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->is_server(server::ServerErrorKind::Offline)) << error_of(outcome);
    EXPECT_EQ(requests().back(), "GET /api/v1/workspaces");
}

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
    };
    const Step steps[] = {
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
    }
    EXPECT_EQ(host->query_one("SELECT COUNT(*) FROM environments"), "1")
        << "the local environment is untouched";
}

}  // namespace
}  // namespace quorvane::sync::engine
