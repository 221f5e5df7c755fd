// The sync handle and loop with both tasks running against the stand-in
// server: the start, the timer on a manual clock, which outcomes reach the
// interface as which events, restarts and stops, and the locks a pass holds
// while it waits on the network.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "apps/desktop/native/sync/runtime/tests/loop_fixture.h"
#include "core/async/testing/held_threads.h"
#include "tools/test_server/reserved_port.h"

namespace quorvane::sync::runtime {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Json;
using testing::kOrders;
using testing::kShop;
using testing::project_doc;

TEST(Coalesce, AFullSyncStandsForTheBatchAndOtherCommandsComeOnceInOrder) {
    const text::Uuid a = text::parse_uuid("0190aaaa-0000-7000-8000-000000000001").value();
    const text::Uuid b = text::parse_uuid("0190aaaa-0000-7000-8000-000000000002").value();
    const auto tick = SyncCommand::tick();
    const auto full = SyncCommand::full_sync();
    const auto project_a = SyncCommand::document_changed(DocKind::project, a);
    const auto environment_a = SyncCommand::document_changed(DocKind::environment, a);
    const auto project_b = SyncCommand::document_changed(DocKind::project, b);
    struct Case {
        std::vector<SyncCommand> batch;
        std::vector<SyncCommand> reduced;
    };
    const Case cases[] = {
        {{tick, project_a, project_a, tick}, {tick, project_a}},
        {{tick, project_a, full}, {full}},
        {{full, full, tick}, {full}},
        {{project_a, environment_a, project_b, project_a}, {project_a, environment_a, project_b}},
        {{}, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(coalesce_sync_commands(cases[i].batch), cases[i].reduced) << "case " << i;
}

TEST_F(LoopTest, AFreshHandleIsLoggedOutAndStoppingItStillSaysSo) {
    EXPECT_EQ(serialize_sync_status(get_sync_status(*handle)),
              R"({"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})");
    EXPECT_FALSE(sync_running(*handle));
    stop_sync(*handle, SyncEventSink(host));
    EXPECT_EQ(
        host->events(),
        (std::vector<std::string>{
            R"(sync://status {"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})"}));
}

TEST_F(LoopTest, TheStartMakesOneFullPassAndTheTickPassesOnlyUploadAfterIt) {
    without_feed();
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    start();
    ASSERT_TRUE(eventually([&] { return idle_now(); }));
    ASSERT_TRUE(clock->wait_for_wait(kTickPeriod));  // the loop waits for its next tick
    ASSERT_TRUE(clock->wait_for_wait(60s)) << "the feed asked, and waits out its 404";
    EXPECT_EQ(count("GET /api/v1/workspaces"), 1) << "never two full passes for the start";
    const auto events = host->events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(is_status(events[0], "syncing")) << events[0];
    EXPECT_TRUE(is_status(events[1], "idle")) << events[1];
    EXPECT_EQ(events[2], "sync://changed null") << "the pass pulled Orders";
    EXPECT_EQ(events.size(), 3u);

    // A tick with nothing to upload: no request, no event, no new time.
    const auto last_sync = get_sync_status(*handle).last_sync_at;
    clear_log();
    next_tick();
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(host->events().size(), 3u);
    EXPECT_EQ(get_sync_status(*handle).last_sync_at, last_sync);

    // A tick that uploads: a new status, and no reload.
    edit_local(DocKind::project, kOrders, project_doc(kOrders, "Orders 2"));
    next_tick();
    ASSERT_TRUE(eventually([&] { return host->events().size() == 4; }));
    EXPECT_TRUE(is_status(host->events()[3], "idle"));
    EXPECT_NE(get_sync_status(*handle).last_sync_at, last_sync);
    EXPECT_EQ(count("GET /api/v1/workspaces"), 0) << "a tick only uploads";
}

TEST_F(LoopTest, AConflictOnUploadIsShownThenTheInterfaceReloads) {
    without_feed();
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    start();
    ASSERT_TRUE(eventually([&] { return idle_now(); }));
    ASSERT_TRUE(clock->wait_for_wait(kTickPeriod));
    for (int v = 2; v <= 5; ++v)
        put_remote(one, DocKind::project, project_doc(kOrders, "Orders v" + std::to_string(v)));
    edit_local(DocKind::project, kOrders, project_doc(kOrders, "mine"));
    const std::size_t before = host->events().size();
    next_tick();
    ASSERT_TRUE(eventually([&] { return events_after(before).size() == 2; }));
    const auto events = events_after(before);
    EXPECT_TRUE(is_status(events[0], "idle")) << events[0];
    EXPECT_NE(events[0].find(R"("reason":"versionConflict")"), std::string::npos) << events[0];
    EXPECT_EQ(events[1], "sync://changed null");
    EXPECT_EQ(rows(DocKind::project).size(), 2u);
    EXPECT_EQ(get_sync_status(*handle).conflicts.size(), 1u);
}

TEST_F(LoopTest, TheSameFailureTwiceIsShownOnce) {
    without_feed();
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), one, std::nullopt, true);
    // The server stops answering at the upload.
    script("POST", "/api/v1/workspaces/" + one + "/projects", {{"drop", true}, {"stop", true}});
    start();
    ASSERT_TRUE(eventually([&] { return get_sync_status(*handle).state == SyncState::offline; }));
    ASSERT_TRUE(clock->wait_for_wait(kTickPeriod));
    const std::size_t before = host->events().size();
    const int uploads = count("POST /api/v1/workspaces/" + one + "/projects");
    next_tick();
    EXPECT_GT(count("POST /api/v1/workspaces/" + one + "/projects"), uploads)
        << "the tick tried the upload again";
    EXPECT_EQ(host->events().size(), before) << "the status did not change";
    EXPECT_FALSE(get_sync_status(*handle).last_error->starts_with("server unreachable"));
}

TEST_F(LoopTest, APassWaitingOnTheNetworkHoldsNoDatabaseLock) {
    without_feed();
    script("GET", "/api/v1/workspaces", {{"hold", true}});
    start();
    ASSERT_TRUE(server.wait_for_held(1));
    EXPECT_TRUE(handle->pass_lock->locked()) << "the pass is under way";
    // A command takes the store lock and writes while the pass waits.
    ASSERT_TRUE(host->db_mutex().try_lock()) << "the pass holds the database mutex across a wait";
    host->db_mutex().unlock();
    put_local(DocKind::project, kShop, project_doc(kShop, "Shop"), std::nullopt, std::nullopt, true);
    EXPECT_EQ(get_sync_status(*handle).state, SyncState::syncing);
    server.release_held();
    EXPECT_TRUE(eventually([&] { return idle_now(); }));
}

TEST_F(LoopTest, ARestartWaitsForTheOldPassAndKeepsOnlyTheNewTasks) {
    script("GET", "/api/v1/workspaces", {{"hold", true}});
    start();
    ASSERT_TRUE(server.wait_for_held(1));
    start();
    start();
    // The old pass is aborted but waits out its request; until it lets go of
    // the pass lock the new loop makes no pass.
    ASSERT_TRUE(eventually([&] { return handle->pass_lock->waiting() >= 1; })) << "the new loop's pass waits";
    EXPECT_EQ(count("GET /api/v1/workspaces"), 1);
    server.release_held();
    EXPECT_TRUE(eventually([&] { return count("GET /api/v1/workspaces") >= 2; }));
    EXPECT_TRUE(eventually([&] { return server.control("GET", "/_control/feed")["connections"] == 1; }))
        << "one feed: those of the first two starts were aborted";
    // Nothing to wait for: the aborted feeds must not come back.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.control("GET", "/_control/feed")["connections"], 1);
}

TEST_F(LoopTest, ARestartKeepsTheLastSyncTimeAndAStopClearsEverything) {
    without_feed();
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));
    start();
    ASSERT_TRUE(eventually([&] { return idle_now(); }));
    {
        std::lock_guard lock(handle->status->mutex);
        handle->status->status.conflicts.push_back(SyncConflict{});
        handle->status->status.last_error = "old";
    }
    const auto synced = get_sync_status(*handle).last_sync_at;
    ASSERT_TRUE(synced);
    // The restarted loop's first pass is held at the server, so the status
    // read next is the restart's own and not that pass's outcome.
    script("GET", "/api/v1/workspaces", {{"hold", true}});
    start();
    SyncStatus restarted = get_sync_status(*handle);
    EXPECT_EQ(restarted.last_sync_at, synced);
    EXPECT_TRUE(restarted.conflicts.empty());
    EXPECT_FALSE(restarted.last_error);

    ASSERT_TRUE(server.wait_for_held(1));
    stop_sync(*handle, SyncEventSink(host));
    EXPECT_EQ(get_sync_status(*handle), SyncStatus{});
    EXPECT_FALSE(sync_running(*handle));
    const std::size_t after_stop = host->events().size();
    EXPECT_TRUE(is_status(host->events().back(), "loggedOut"));
    // The stopped pass has its answer now, and unwinds.
    server.release_held();
    clock->advance(kTickPeriod);
    ASSERT_TRUE(eventually([&] { return !handle->pass_lock->locked(); }));
    EXPECT_EQ(host->events().size(), after_stop) << "nothing of the stopped tasks reaches the interface";
}

// A tick's upload waits for the client's token; that wait ends just before
// the sign-out stops the loop, which goes on only after the stop. It starts
// nothing then: the server hears no more of the stopped loop.
TEST_F(LoopTest, ALoopWhoseWaitEndedJustBeforeTheStopSendsNothingAfterIt) {
    without_feed();
    start();
    ASSERT_TRUE(eventually([&] { return idle_now(); }));
    ASSERT_TRUE(clock->wait_for_wait(kTickPeriod));
    ASSERT_TRUE(clock->wait_for_wait(60s)) << "the feed waits out its 404";
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), one, std::nullopt, true);
    auto token = server::testing::run(pool, client->refresh_lock().lock());
    clock->advance(kTickPeriod);
    ASSERT_TRUE(eventually([&] { return client->refresh_lock().waiting() == 1; })) << "the upload waits";
    // Every thread of the runtime held: what is queued now waits, in order.
    async::testing::HeldThreads threads = async::testing::hold_every_thread(pool, 4);
    ASSERT_TRUE(threads.held);
    clear_log();
    token.release();  // the wait ends; the loop goes on once a thread is free
    stop_sync(*handle, SyncEventSink(host));
    threads.release.set_value();
    ASSERT_TRUE(eventually([&] { return !client->refresh_lock().locked() && !handle->pass_lock->locked(); }))
        << "the loop ended";
    EXPECT_EQ(requests(), std::vector<std::string>{});
    EXPECT_EQ(get_sync_status(*handle), SyncStatus{});
}

TEST_F(LoopTest, ANoticeOnTheFeedBringsTheDocumentIn) {
    start();
    ASSERT_TRUE(eventually(
        [&] { return idle_now() && server.control("GET", "/_control/feed")["connections"] == 1; }));
    put_remote(one, DocKind::project, project_doc(kOrders, "Orders"));  // the server sends a notice
    EXPECT_TRUE(eventually([&] { return rows(DocKind::project).size() == 1; }));
}

// The server away from the start and back later at the same address: until
// then every request is refused, as after a restart of the server or with
// the network lost.
class OutageTest : public LoopTest {
  protected:
    void start_unreachable() {
        stores->put(address, "R-back");
        restart_sync(host, *handle, server::testing::make_client(address, stores));
    }
    // The server back, knowing ada's refresh token; its feed answers 404
    // unless `with_feed`.
    vendor_server::testing::VendorProcess& bring_back(bool with_feed) {
        back.emplace(std::vector<std::string>{"--port", std::to_string(port)});
        back->control("POST", "/_control/tokens", {{"email", testing::kAda}, {"refreshToken", "R-back"}});
        if (!with_feed)
            back->control(
                "POST", "/_control/script",
                {{"method", "GET"}, {"path", "/api/v1/ws"}, {"status", 404}, {"body", ""}, {"times", 1000}});
        return *back;
    }
    int asked_back(const std::string& request) const {
        int n = 0;
        for (const Json& entry : back->control("GET", "/_control/log"))
            n += entry["method"].get<std::string>() + " " + entry["path"].get<std::string>() == request;
        return n;
    }
    // The clock's waiters (the loop's tick and the feed's delay) are these.
    bool waits_are(std::vector<async::Clock::duration> remaining) {
        return eventually([&] { return clock->pending() == remaining; });
    }
    bool offline_now() { return get_sync_status(*handle).state == SyncState::offline; }

    // Kept for the server's return, refusing connections until then.
    test_server::ReservedPort reserved;
    std::uint16_t port = reserved.port();
    std::string address = "http://127.0.0.1:" + std::to_string(port);
    std::optional<vendor_server::testing::VendorProcess> back;
};

TEST_F(OutageTest, WhileOfflineATickWithNothingToDoAsksTheServerAndIsApplied) {
    start_unreachable();
    ASSERT_TRUE(eventually([&] { return offline_now(); }));
    next_tick();
    EXPECT_TRUE(offline_now()) << "the server still away";
    EXPECT_FALSE(get_sync_status(*handle).last_sync_at);

    bring_back(false);
    next_tick();
    ASSERT_TRUE(eventually([&] { return idle_now(); })) << "within one tick of the server's return";
    EXPECT_TRUE(get_sync_status(*handle).last_sync_at);
    EXPECT_FALSE(get_sync_status(*handle).last_error);
    EXPECT_EQ(asked_back("GET /api/v1/workspaces"), 1) << "the tick made a full pass";

    // Back in step, a tick only uploads again.
    next_tick();
    EXPECT_EQ(asked_back("GET /api/v1/workspaces"), 1);
}

// The feed, backed off to 8 s by the time the server is back, is woken by
// the tick's pass that finds it instead of waiting its delay out.
TEST_F(OutageTest, ThePassThatFindsTheServerBackWakesTheFeed) {
    using S = async::Clock::duration;
    start_unreachable();
    ASSERT_TRUE(eventually([&] { return offline_now(); }));
    ASSERT_TRUE(waits_are({S(1s), S(5s)})) << "the feed's first delay, the loop's tick";
    clock->advance(1s);
    ASSERT_TRUE(waits_are({S(2s), S(4s)}));
    clock->advance(2s);
    ASSERT_TRUE(waits_are({S(2s), S(4s)}));
    clock->advance(2s);  // the tick's full pass fails
    ASSERT_TRUE(waits_are({S(2s), S(5s)}));
    clock->advance(2s);
    ASSERT_TRUE(waits_are({S(3s), S(8s)})) << "the next tick, and the feed's delay till well after it";

    auto& server_back = bring_back(true);
    const std::string crew = server_back.control(
        "POST", "/_control/workspaces",
        {{"name", "Crew"}, {"members", {{{"email", testing::kAda}, {"role", "owner"}}}}})["id"];
    server_back.control(
        "POST", "/_control/documents",
        {{"workspaceId", crew}, {"kind", "project"}, {"doc", project_doc(kOrders, "Orders")}});
    const std::size_t before = host->events().size();
    clock->advance(3s);
    ASSERT_TRUE(eventually([&] { return idle_now(); }));
    EXPECT_TRUE(eventually([&] { return server_back.control("GET", "/_control/feed")["connections"] == 1; }))
        << "the feed reconnected at once";
    EXPECT_EQ(rows(DocKind::project).size(), 1u);
    const auto events = events_after(before);
    ASSERT_GE(events.size(), 2u);
    EXPECT_TRUE(is_status(events[0], "idle")) << events[0];
    EXPECT_EQ(events[1], "sync://changed null");
}

// The feed asks for a full pass and names a document while a pass runs;
// the full pass that stands for both fails at an upload whose session is
// refused. The document named still gets its pass, which finds it gone
// from the server and keeps the unsent work.
TEST_F(LoopTest, ADocumentNamedInTheBatchOfAFullPassThatFailsStillGetsItsPass) {
    ASSERT_NO_FATAL_FAILURE(start_and_settle());
    put_local(DocKind::project, kOrders, project_doc(kOrders, "Orders"), one, 1, true);
    // Refused, renewed and refused again.
    script("PUT", "/api/v1/projects/" + kOrders, {{"status", 401}}, 2);
    auto pass = server::testing::run(pool, handle->pass_lock->lock());
    clock->advance(kTickPeriod);
    ASSERT_TRUE(eventually([&] { return handle->pass_lock->waiting() == 1; })) << "the tick waits";
    const auto notice = [&](const std::string& kind, const std::string& id) {
        server.control("POST", "/_control/feed",
                       {{"message", {{"type", "changed"}, {"kind", kind}, {"id", id}, {"workspaceId", one}}}});
    };
    notice("workspace", one);
    notice("project", kOrders);
    notice("suite", kShop);  // the feed deals with its messages in order
    ASSERT_TRUE(host->wait_for_events([](const std::vector<std::string>& all) {
        return !all.empty() && all.back().starts_with("suites://changed");
    })) << "both commands are queued";
    pass.release();

    const auto deleted_on_server = [&] {
        const auto conflicts = get_sync_status(*handle).conflicts;
        return conflicts.size() == 1 && conflicts[0].reason == ConflictReason::deleted_on_server;
    };
    ASSERT_TRUE(eventually(deleted_on_server)) << [&] {
        std::string seen = get_sync_status(*handle).last_error.value_or("no error");
        for (const auto& r : requests())
            seen += "\n" + r;
        return seen;
    }();
    const testing::Rows projects = rows(DocKind::project);
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_NE(projects[0][0], kOrders) << "a local copy in place of the shared project";
    EXPECT_EQ(projects[0][2], "NULL") << "not shared";
}

// Roles and membership change no document: the interface reloads all the
// same when a workspace notice's pass finds the list changed.
TEST_F(LoopTest, AWorkspaceNoticeThatChangedRolesOrMembershipReloadsTheInterface) {
    const std::string bob = user("bob@example.test");
    const std::string team = workspace("Team", {{testing::kAda, "editor"}, {"bob@example.test", "owner"}});
    const std::string ada_id = server.call("GET", "/api/v1/me", nullptr, ada_token).json()["id"];
    ASSERT_NO_FATAL_FAILURE(start_and_settle());
    const auto reloaded = [&](std::size_t from) {
        return host->wait_for_events([&](const std::vector<std::string>& all) {
            return std::find(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end(),
                             "sync://changed null") != all.end();
        });
    };

    std::size_t before = host->events().size();
    ASSERT_EQ(
        server.call("PUT", "/api/v1/workspaces/" + team + "/members/" + ada_id, {{"role", "viewer"}}, bob)
            .status,
        200u);
    EXPECT_TRUE(reloaded(before)) << "made a viewer";

    before = host->events().size();
    workspace("New");
    EXPECT_TRUE(reloaded(before)) << "a new workspace";
    EXPECT_EQ(rows(DocKind::project).size(), 0u) << "no document came of either";
}

}  // namespace
}  // namespace quorvane::sync::runtime
