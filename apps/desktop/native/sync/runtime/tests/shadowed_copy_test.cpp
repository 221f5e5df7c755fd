// A local project whose share the server answered with a copy of its own
// under the same id: the project stays local, and the server goes on listing
// its copy. Every full pass refuses that copy; the status says so, naming
// the project, once, and again only after a restart or once the server's
// copy changed. The local project is never written over.

#include <gtest/gtest.h>

#include "apps/desktop/native/sync/engine/sharing.h"
#include "apps/desktop/native/sync/runtime/tests/loop_fixture.h"

namespace quorvane::sync::runtime {
namespace {

using server::testing::run;
using testing::environment_doc;
using testing::eventually;
using testing::Json;
using testing::project_doc;

const std::string& kMine = testing::kOrders;
const std::string& kStage = testing::kEnv;
const std::string kOverLocal =
    "server document refused: it would replace a document that is not shared, the ";

class ShadowedCopyTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    ShadowedCopyTest() {
        put_remote(one, DocKind::project, project_doc(kMine, "Theirs"));
        Json mine = project_doc(kMine, "Mine");
        mine["description"] = "my own work";
        put_local(DocKind::project, kMine, mine, std::nullopt, std::nullopt, true);
        const auto shared =
            run(pool, engine::share_project(client, host, *text::parse_uuid(kMine), *text::parse_uuid(one)));
        EXPECT_FALSE(shared.ok());
        if (!shared.ok()) {
            EXPECT_EQ(cache_error_display(shared.error()),
                      "server error 409: a different version of this project already exists on the server");
        }
        private_rows = rows(DocKind::project);
    }
    ~ShadowedCopyTest() override {
        for (const auto& handle : {first, second}) {
            stop_sync(*handle, SyncEventSink(host));
            eventually([&] { return !handle->pass_lock->locked(); });
        }
    }

    // A full pass as Sync Now makes it; the status afterwards.
    SyncStatus sync_now(SyncHandle& handle) {
        const AppliedOutcome applied = runtime::sync_now(pool, handle, client, host);
        EXPECT_EQ(applied.status.state, SyncState::idle);
        return applied.status;
    }
    static std::string last_error(const SyncStatus& status) { return status.last_error.value_or(""); }
    static std::string refused(const std::string& what, const std::string& id) {
        return kOverLocal + what + " (id " + id + ")";
    }

    std::string one = workspace("One");
    std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
    std::shared_ptr<SyncHandle> first = new_sync_handle(clock);
    std::shared_ptr<SyncHandle> second = new_sync_handle(clock);
    testing::Rows private_rows;
};

TEST_F(ShadowedCopyTest, TheRefusalIsShownOnceWithTheNameAndAgainForANewCopyOrAfterARestart) {
    const std::string shown = refused("project \"Mine\"", kMine);
    SyncStatus status = sync_now(*first);
    EXPECT_EQ(status.state, SyncState::idle);
    EXPECT_EQ(last_error(status), shown) << "the pass that first meets it";
    EXPECT_EQ(last_error(sync_now(*first)), "") << "the same copy, met again";
    EXPECT_EQ(last_error(sync_now(*first)), "");

    // The server's copy changes: a new version is news.
    put_remote(one, DocKind::project, project_doc(kMine, "Theirs, edited"));
    EXPECT_EQ(last_error(sync_now(*first)), shown);
    EXPECT_EQ(last_error(sync_now(*first)), "");

    // Another start of the program over the same store, whose first pass is
    // the sync loop's own.
    script("GET", "/api/v1/ws", {{"status", 404}, {"body", ""}}, 1000);
    restart_sync(host, *second, client);
    ASSERT_TRUE(eventually([&] { return get_sync_status(*second).state == SyncState::idle; }));
    EXPECT_EQ(last_error(get_sync_status(*second)), shown);
    EXPECT_EQ(last_error(sync_now(*second)), "") << "the loop's pass showed it";

    // So does a restart of the same handle, as at a sign-in.
    restart_sync(host, *second, client);
    ASSERT_TRUE(eventually([&] { return get_sync_status(*second).state == SyncState::idle; }));
    EXPECT_EQ(last_error(get_sync_status(*second)), shown);

    EXPECT_EQ(rows(DocKind::project), private_rows) << "the private project as it was, still local";
}

TEST_F(ShadowedCopyTest, EachShadowedCopyIsShownOnceAndOtherFailuresAtEveryPass) {
    put_local(DocKind::environment, kStage, environment_doc(kStage, "My stage", kMine), std::nullopt,
              std::nullopt, true, kMine);
    put_remote(one, DocKind::environment, environment_doc(kStage, "Their stage", kMine));
    const std::string kBroken = "0190aaaa-0000-7000-8000-000000000003";
    put_remote(one, DocKind::project, project_doc(kBroken, "Broken"));
    const Json unreadable = {{"id", kBroken}, {"workspaceId", one}, {"version", 1}, {"doc", nullptr}};
    script("GET", "/api/v1/projects/" + kBroken, {{"status", 200}, {"body", unreadable}}, 3);
    const std::string broken =
        "invalid server document: invalid type: null, expected struct Project at line 1 column 4 (id " +
        kBroken + ")";
    const auto environments = rows(DocKind::environment);

    // Each pass meets the project's copy, then the unreadable one (three times),
    // then the environment's copy: the last error tells all three at first,
    // the document not brought in before the rest, and then only it, since
    // the shadowed copies were told and an unreadable document is none.
    const std::vector<std::string> expected = {"3 documents could not be synced: " + broken + "; " +
                                                   refused("project \"Mine\"", kMine) + "; " +
                                                   refused("environment \"My stage\"", kStage),
                                               broken, broken, "", ""};
    for (const std::string& error : expected)
        EXPECT_EQ(last_error(sync_now(*first)), error);
    EXPECT_EQ(rows(DocKind::project).size(), 2u) << "the project that reads is stored at last";
    EXPECT_EQ(rows(DocKind::environment), environments);
}

}  // namespace
}  // namespace quorvane::sync::runtime
