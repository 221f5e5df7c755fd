// Applying a pass outcome to the shared status: which workspace lists make
// the interface reload, what a stop leaves alone, and when the change
// feed's wait is taken to be cut short.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/runtime/pass_outcome.h"
#include "apps/desktop/native/sync/testing/store_host.h"

namespace quorvane::sync::runtime {
namespace {

using server::ServerError;
using server::records::Workspace;

// The id is all zero bytes but the last, which is n, so two calls with the same n describe the
// same workspace and a changed name or role reads as an edit of it, not as another workspace.
Workspace workspace(std::uint8_t n, std::string name, std::string role, std::int64_t created = 0) {
    Workspace w;
    w.id.bytes[15] = n;
    w.name = std::move(name);
    w.role = std::move(role);
    w.created_at = text::DateTime(std::chrono::sys_seconds{std::chrono::seconds{created}}, 0);
    return w;
}

// Matches the whole string, so it needs bare event names as ApplyTest::apply returns them; an
// event still carrying its payload would not be found.
bool reloads(const std::vector<std::string>& events) {
    return std::find(events.begin(), events.end(), "sync://changed") != events.end();
}

// An empty vector still counts as a list that was read; only a report whose workspaces stay unset
// stands for a pass that lists none.
PassOutcome full_pass(std::vector<Workspace> workspaces) {
    SyncReport report;
    report.workspaces = std::move(workspaces);
    return PassOutcome(std::move(report));
}

class ApplyTest : public ::testing::Test {
  protected:
    ApplyTest() { shared.status.state = SyncState::idle; }
    std::vector<std::string> apply(const PassOutcome& outcome,
                                   StatusEvent event = StatusEvent::when_changed) {
        host->clear_events();
        // The 0 is the stop count the pass began under. It has to equal shared.stops for the
        // outcome to be applied, so tests using this helper leave that count alone.
        apply_pass_outcome(shared, SyncEventSink(host), outcome, 0, event);
        std::vector<std::string> names;
        for (const std::string& e : host->events())
            names.push_back(e.substr(0, e.find(' ')));
        return names;
    }

    std::shared_ptr<testing::StoreHost> host = std::make_shared<testing::StoreHost>();
    SharedStatus shared;
};

TEST_F(ApplyTest, AWorkspaceListUnlikeTheLastFullPassesMakesTheInterfaceReload) {
    const std::vector<Workspace> team = {workspace(1, "Team", "editor"), workspace(2, "Ops", "owner")};
    struct Case {
        const char* what;
        std::optional<std::vector<Workspace>> next;  // none: a pass that lists no workspaces
        bool reloads;
    };
    // The second pass of each case is compared with team by id, name and role. Order and creation
    // time don't count: 99 in place of 0 for workspace 1 sends no reload, while "viewer" in place
    // of "editor" does.
    const Case cases[] = {
        {"the same list", team, false},
        {"the same list in another order", std::vector{team[1], team[0]}, false},
        {"only the creation time differs", std::vector{workspace(1, "Team", "editor", 99), team[1]}, false},
        {"a role changed", std::vector{workspace(1, "Team", "viewer"), team[1]}, true},
        {"a name changed", std::vector{workspace(1, "Team A", "editor"), team[1]}, true},
        {"a workspace added", std::vector{team[0], team[1], workspace(3, "New", "viewer")}, true},
        {"a workspace gone", std::vector{team[0]}, true},
        {"no workspaces at all", std::vector<Workspace>{}, true},
        {"a pass that lists none", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts each case back to having no list remembered. Otherwise the list of the case before,
        // say the one with the changed role, would differ from team and the first pass would
        // already reload.
        shared.workspaces.reset();
        EXPECT_FALSE(reloads(apply(full_pass(team)))) << "the first list since a stop is only remembered";
        SyncReport report;
        report.workspaces = c.next;
        EXPECT_EQ(reloads(apply(PassOutcome(report))), c.reloads);
        // The list to compare with next is the latest one read.
        ASSERT_TRUE(shared.workspaces);
        // A pass that lists none leaves team remembered, hence the fallback. The empty list is a
        // value of its own, so there nothing is expected to remain.
        EXPECT_EQ(*shared.workspaces, workspace_roles(c.next.value_or(team)));
    }
}

TEST_F(ApplyTest, AFailedPassComparesTheListItReadBeforeFailing) {
    apply(full_pass({workspace(1, "Team", "editor")}));
    SyncReport read;
    read.workspaces = std::vector{workspace(1, "Team", "viewer")};
    // The outcome carries both the report and the error: the role went from editor to viewer, and
    // the failure doesn't hold the reload back.
    EXPECT_TRUE(reloads(apply(PassOutcome(read, CacheError::from_server(ServerError::not_found())))));
}

TEST_F(ApplyTest, AfterAStopNothingIsAppliedOrRemembered) {
    shared.stops = 1;
    const SyncStatus before = shared.status;
    // Passes 0 while shared.stops is 1, as a pass does that began before the stop and finished
    // after it.
    const AppliedOutcome applied =
        apply_pass_outcome(shared, SyncEventSink(host), full_pass({workspace(1, "Team", "editor")}), 0);
    EXPECT_FALSE(applied.applied);
    EXPECT_EQ(applied.status, before);
    EXPECT_EQ(shared.status, before);
    // Still unset, so the next list applied is taken as a first one and causes no reload.
    EXPECT_FALSE(shared.workspaces);
    EXPECT_TRUE(host->events().empty());
}

TEST_F(ApplyTest, TheStatusIsSentEvenUnchangedWhenAsked) {
    const PassOutcome offline = PassOutcome::failed(CacheError::from_server(ServerError::offline("refused")));
    // The fixture starts idle, so going offline is a change and is sent without being forced.
    EXPECT_EQ(apply(offline), std::vector<std::string>{"sync://status"});
    EXPECT_EQ(apply(offline), std::vector<std::string>{}) << "the same failure again";
    EXPECT_EQ(apply(offline, StatusEvent::always), std::vector<std::string>{"sync://status"});
}

TEST_F(ApplyTest, OnlyAPassThatEndsAnOutageTakesTheFeedsWait) {
    struct Case {
        const char* what;
        SyncState before;
        PassOutcome outcome;
        bool taken;
    };
    // Taking the wait needs both an offline state before and a pass that succeeds; the last case
    // has the outage but ends in an error.
    const Case cases[] = {
        {"success after offline", SyncState::offline, PassOutcome(SyncReport{}), true},
        {"success while idle", SyncState::idle, PassOutcome(SyncReport{}), false},
        {"success while syncing", SyncState::syncing, PassOutcome(SyncReport{}), false},
        {"still unreachable", SyncState::offline,
         PassOutcome::failed(CacheError::from_server(ServerError::offline("refused"))), false},
        {"reached, but it failed otherwise", SyncState::offline,
         PassOutcome::failed(CacheError::from_server(ServerError::not_found())), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // State and wait are set anew for each case, since applying the previous outcome may have
        // changed either.
        shared.status.state = c.before;
        const auto rest = std::make_shared<async::Wakeup>();
        shared.feed_rest = rest;
        apply(c.outcome);
        EXPECT_EQ(shared.feed_rest == nullptr, c.taken);
    }
}

}  // namespace
}  // namespace quorvane::sync::runtime
