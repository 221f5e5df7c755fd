// An upload that reached the server while its answer never came back (the
// program ended first, or the connection or its time limit did): the server
// stored the text as its next version, and the row still says dirty at the
// version it was edited from. Whichever pass meets the row next finds the
// server holding exactly its text, which is no conflict; a server that
// moved on past it is one. The program really ending is the core host's
// test; here the server is given that upload as another program's would be.

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/testing/sync_world.h"

namespace quorvane::sync::engine {
namespace {

using server::testing::run;
using testing::Json;
using testing::project_doc;
using testing::Rows;

class LostAnswerTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    std::string one = workspace("One");

    PassOutcome pass(SyncCommand command) { return run(pool, run_sync_command(client, host, command)); }
    PassOutcome listing() {
        SyncReport report;
        Status<CacheError> done = run(pool, sync_workspaces(client, host, report));
        if (!done) return PassOutcome(std::move(report), std::move(done).error());
        return PassOutcome(std::move(report));
    }
    PassOutcome changed(const std::string& id) {
        return pass(SyncCommand::document_changed(DocKind::project, text::parse_uuid(id).value()));
    }
    // `id` in step at version 1, then edited to `mine`, which the server
    // stored as version 2 while the row heard nothing of it.
    void landed_unanswered(const std::string& id, const Json& mine) {
        put_remote(one, DocKind::project, project_doc(id, "Orders"));
        put_local(DocKind::project, id, project_doc(id, "Orders"), one, 1, false);
        edit_local(DocKind::project, id, mine);
        ASSERT_EQ(put_remote(one, DocKind::project, mine)["version"], 2);
    }
    Rows copies() { return host->query("SELECT doc FROM projects WHERE workspace_id IS NULL"); }
};

TEST_F(LostAnswerTest, TheServerHoldingOurTextIsNoConflictOnEveryPathAndAnotherTextStillIs) {
    const struct {
        const char* name;
        std::function<PassOutcome(const std::string&)> pass;
    } paths[] = {
        {"the next upload", [&](const std::string&) { return pass(SyncCommand::tick()); }},
        {"the listing of a full pass", [&](const std::string&) { return listing(); }},
        {"the feed's change", [&](const std::string& id) { return changed(id); }},
    };
    int n = 0;
    for (const auto& path : paths) {
        for (const bool moved_on : {false, true}) {
            SCOPED_TRACE(std::string(path.name) + (moved_on ? ", the server moved on" : ", the same text"));
            const std::string id = "0190dddd-0000-7000-8000-00000000000" + std::to_string(++n);
            Json mine = project_doc(id, "Orders");
            mine["description"] = "mine";
            ASSERT_NO_FATAL_FAILURE(landed_unanswered(id, mine));
            if (moved_on) put_remote(one, DocKind::project, project_doc(id, "theirs"));  // version 3

            PassOutcome outcome = path.pass(id);
            ASSERT_TRUE(outcome.ok()) << cache_error_display(*outcome.error);
            const Rows row = host->query(
                "SELECT doc, workspace_id, server_version, dirty FROM projects WHERE id = '" + id + "'");
            if (!moved_on) {
                EXPECT_TRUE(outcome.report.conflicts.empty());
                EXPECT_TRUE(copies().empty());
                EXPECT_EQ(row, (Rows{{mine.dump(), one, "2", "0"}})) << "the server's version, clean";
                EXPECT_EQ(outcome.report.uploaded, 1u) << "the upload did land";
            } else {
                ASSERT_EQ(outcome.report.conflicts.size(), 1u);
                EXPECT_EQ(outcome.report.conflicts[0].reason, ConflictReason::version_conflict);
                ASSERT_EQ(copies().size(), 1u);
                EXPECT_EQ(Json::parse(copies()[0][0])["description"], "mine");
                EXPECT_EQ(row, (Rows{{project_doc(id, "theirs").dump(), one, "3", "0"}}));
            }
            host->exec("DELETE FROM projects WHERE workspace_id IS NULL");
        }
    }
}

// The row is read before its server copy is fetched; an edit made in
// between is newer than both and must reach the server, not vanish under
// the server's copy.
TEST_F(LostAnswerTest, AnEditMadeWhileTheServerCopyIsFetchedIsSentNext) {
    const std::string id = testing::kOrders;
    Json mine = project_doc(id, "Orders");
    mine["description"] = "mine";
    ASSERT_NO_FATAL_FAILURE(landed_unanswered(id, mine));
    script("GET", "/api/v1/projects/" + id, {{"hold", true}});
    std::future<PassOutcome> outcome = std::async(std::launch::async, [&] { return changed(id); });
    ASSERT_TRUE(server.wait_for_held(1));
    Json later = mine;
    later["description"] = "mine, later";
    edit_local(DocKind::project, id, later);
    server.release_held();
    PassOutcome done = outcome.get();
    ASSERT_TRUE(done.ok()) << cache_error_display(*done.error);
    EXPECT_TRUE(done.report.conflicts.empty());
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(host->query("SELECT doc, server_version, dirty FROM projects WHERE id = '" + id + "'"),
              (Rows{{later.dump(), "2", "1"}}));

    clear_log();
    PassOutcome sent = pass(SyncCommand::tick());
    ASSERT_TRUE(sent.ok()) << cache_error_display(*sent.error);
    EXPECT_EQ(sent.report.uploaded, 1u);
    const Json put = log().back();
    EXPECT_EQ(put["headers"]["if-match"], "2");
    EXPECT_EQ(Json::parse(put["body"].get<std::string>()), later);
    EXPECT_EQ(get_remote(DocKind::project, id)["version"], 3);
}

}  // namespace
}  // namespace quorvane::sync::engine
