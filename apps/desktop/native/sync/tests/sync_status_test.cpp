// The sync status: its JSON form, how pass outcomes and feed failures change
// it, the cap on conflicts, and the events the sink sends.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/sync_events.h"
#include "apps/desktop/native/sync/sync_status.h"

namespace quorvane::sync {
namespace {

using server::ServerError;
using namespace std::chrono_literals;

// Seconds and nanoseconds are given apart, so that a fraction as small as 5 ns reaches the time
// exactly.
text::DateTime at_ns(std::int64_t seconds, std::uint32_t nanos) {
    return text::DateTime(std::chrono::sys_seconds(std::chrono::seconds(seconds)), nanos);
}

// The number goes into the last byte of the id but the first byte of the item id, so the two
// cannot be mistaken for each other in the JSON. It also serves as the conflict's age in the tests
// of order.
SyncConflict conflict(std::uint8_t n) {
    SyncConflict c;
    c.id.bytes[15] = n;
    c.item_id.bytes[0] = n;
    c.name = "doc " + std::to_string(n);
    c.at = at_ns(1'700'000'000, 0);
    return c;
}

// Reads back the byte that conflict() set, so that a whole list can be compared as plain numbers.
std::vector<std::uint8_t> conflict_numbers(const SyncStatus& status) {
    std::vector<std::uint8_t> out;
    for (const SyncConflict& c : status.conflicts)
        out.push_back(c.id.bytes[15]);
    return out;
}

// Pins the defaults and the form: unset values are written as null, not left out, and the keys
// follow the order of the record's fields.
TEST(SyncStatus, FreshStatusSerialisesLoggedOutWithNulls) {
    EXPECT_EQ(serialize_sync_status(SyncStatus{}),
              R"({"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})");
}

TEST(SyncStatus, TimesAndConflictsAreWrittenAsTheInterfaceReadsThem) {
    struct Case {
        std::uint32_t nanos;
        const char* written;
    };
    // The fraction is written with no digits or with three, six or nine, the shortest that holds
    // it: 5,000,000 ns gives .005 and 5,000 ns gives .000005.
    const Case cases[] = {
        {0, "2023-11-14T22:13:20Z"},
        {5'000'000, "2023-11-14T22:13:20.005Z"},
        {5'000, "2023-11-14T22:13:20.000005Z"},
        {5, "2023-11-14T22:13:20.000000005Z"},
    };
    for (const Case& c : cases) {
        SyncStatus status;
        status.state = SyncState::idle;
        status.last_sync_at = at_ns(1'700'000'000, c.nanos);
        EXPECT_EQ(serialize_sync_status(status), std::string(R"({"state":"idle","lastSyncAt":")") +
                                                     c.written + R"(","conflicts":[],"lastError":null})")
            << c.nanos;
    }

    SyncConflict c = conflict(1);
    c.kind = DocKind::environment;
    c.reason = ConflictReason::deleted_on_server;
    // The quotes in the name show that text is escaped on its way into the JSON.
    c.name = "Orders \"prod\"";
    EXPECT_EQ(serialize_sync_conflict(c),
              R"({"id":"00000000-0000-0000-0000-000000000001","kind":"environment",)"
              R"("itemId":"01000000-0000-0000-0000-000000000000","name":"Orders \"prod\"","copyId":null,)"
              R"("reason":"deletedOnServer","at":"2023-11-14T22:13:20Z"})");
    c.copy_id = c.id;
    c.reason = ConflictReason::forbidden;
    // The whole text was compared above, so here the two keys that changed are enough; copyId is
    // now an id instead of null.
    EXPECT_NE(serialize_sync_conflict(c).find(
                  R"("copyId":"00000000-0000-0000-0000-000000000001","reason":"forbidden")"),
              std::string::npos);
}

TEST(SyncStatus, ReportsKeepTheNewestFiftyConflictsInOrder) {
    struct Case {
        int before;
        int added;
        std::uint8_t first_kept;
    };
    // The third number is the oldest conflict that survives. 49 and 3 make 52, so 1 and 2 go and 3
    // is first; 52 in one report come out the same; 10 and 5 stay under the cap and lose nothing.
    const Case cases[] = {{49, 3, 3}, {0, 52, 3}, {50, 1, 2}, {10, 5, 1}};
    for (const Case& c : cases) {
        SyncStatus status;
        // Runs on through both loops, so a higher number is a newer conflict; after them it stands
        // one past the last.
        std::uint8_t n = 1;
        for (int i = 0; i < c.before; ++i)
            status.conflicts.push_back(conflict(n++));
        SyncReport report;
        for (int i = 0; i < c.added; ++i)
            report.conflicts.push_back(conflict(n++));
        // The report turns into an outcome without error through PassOutcome's implicit
        // constructor. The result is true because conflicts were recorded.
        EXPECT_TRUE(apply_sync_error(status, report, at_ns(1, 0)));
        std::vector<std::uint8_t> expected;
        for (std::uint8_t k = c.first_kept; k < n; ++k)
            expected.push_back(k);
        EXPECT_EQ(conflict_numbers(status), expected) << c.before << " + " << c.added;
    }
}

TEST(SyncStatus, PassOutcomesSetStateErrorAndTime) {
    const text::DateTime earlier = at_ns(100, 0);
    const text::DateTime now = at_ns(200, 0);
    SyncReport two_messages;
    // Neither message has an entry among the failed or shadowed, so both are told straight from
    // the report.
    two_messages.messages = {"first", "second"};
    SyncReport uploaded_only;
    uploaded_only.uploaded = 3;
    SyncReport pulled;
    pulled.pulled = 1;
    SyncReport removed;
    removed.removed = 1;

    struct Case {
        const char* name;
        PassOutcome outcome;
        SyncState state;
        std::optional<std::string> last_error;
        bool time_moves;
        bool changed;
    };
    // The last two columns are whether the sync time moves and what the call returns. The time
    // moves for outcomes without error; the return value is true here for the pull and the removal
    // alone.
    const Case cases[] = {
        {"empty report", SyncReport{}, SyncState::idle, std::nullopt, true, false},
        {"two messages", two_messages, SyncState::idle, "2 documents could not be synced: first; second",
         true, false},
        {"uploads alone", uploaded_only, SyncState::idle, std::nullopt, true, false},
        {"a pull", pulled, SyncState::idle, std::nullopt, true, true},
        {"a removal", removed, SyncState::idle, std::nullopt, true, true},
        {"offline",
         PassOutcome::failed(CacheError::from_server(ServerError::offline("error sending request"))),
         SyncState::offline, "error sending request", false, false},
        {"session expired", PassOutcome::failed(CacheError::from_server(ServerError::session_expired())),
         SyncState::logged_out, std::nullopt, false, false},
        {"not signed in", PassOutcome::failed(CacheError::from_server(ServerError::not_logged_in())),
         SyncState::logged_out, std::nullopt, false, false},
        {"not found on the server", PassOutcome::failed(CacheError::from_server(ServerError::not_found())),
         SyncState::idle, "not found on the server", false, false},
        {"database", PassOutcome::failed(CacheError::from_sqlite({1, "disk I/O error"})), SyncState::idle,
         "local cache error: disk I/O error", false, false},
        {"unsynced", PassOutcome::failed(CacheError::of(CacheError::Kind::Unsynced)), SyncState::idle,
         "this project has changes that are not uploaded yet", false, false},
    };
    for (const Case& c : cases) {
        SyncStatus status;
        // The status starts with an offline state, an old text and an old time, so that a field
        // the call sets or clears can be told from one it leaves alone.
        status.state = SyncState::offline;
        status.last_error = "earlier failure";
        status.last_sync_at = earlier;
        status.conflicts = {conflict(1)};
        // The overload without memory keeps the cases apart: nothing one of them fails can show up
        // in the next.
        EXPECT_EQ(apply_sync_error(status, c.outcome, now), c.changed) << c.name;
        EXPECT_EQ(status.state, c.state) << c.name;
        EXPECT_EQ(status.last_error, c.last_error) << c.name;
        EXPECT_EQ(status.last_sync_at, c.time_moves ? now : earlier) << c.name;
        // No outcome here brings a conflict, so the one put in above has to be there still.
        EXPECT_EQ(status.conflicts.size(), 1u) << c.name;
    }
}

TEST(SyncStatus, AFailedPassStillReportsTheConflictsItMade) {
    SyncReport done;
    done.conflicts = {conflict(1), conflict(2)};
    done.uploaded = 2;
    done.messages = {"a skipped row"};
    SyncStatus status;
    status.state = SyncState::idle;
    status.last_sync_at = at_ns(100, 0);
    // True although the pass failed: its two conflicts were recorded before the error ended it.
    EXPECT_TRUE(apply_sync_error(status, PassOutcome(done, CacheError::from_server(ServerError::not_found())),
                                 at_ns(200, 0)));
    EXPECT_EQ(conflict_numbers(status), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(status.last_error, "not found on the server") << "the failure, not the report's message";
    // The pass was taken at 200, but a failed one leaves the time of the last good pass.
    EXPECT_EQ(status.last_sync_at, at_ns(100, 0));

    SyncReport uploads_only;
    uploads_only.uploaded = 1;
    // The status still holds two conflicts from the call before, yet the result is false: it
    // depends on this report, which has uploads alone.
    EXPECT_FALSE(apply_sync_error(
        status, PassOutcome(uploads_only, CacheError::from_server(ServerError::offline("x"))),
        at_ns(300, 0)));
    EXPECT_EQ(status.state, SyncState::offline);
}

TEST(SyncStatus, AShadowedCopyIsShownOnceForEachCopyTheServerHolds) {
    text::Uuid doc;
    doc.bytes[0] = 1;
    text::Uuid team, ops;
    team.bytes[0] = 2;
    ops.bytes[0] = 3;
    const auto pass = [&](const text::Uuid& workspace, std::int64_t version, bool fails) {
        SyncReport report;
        report.messages = {"refused"};
        // The closing 0 is the index of "refused", the report's one message; that is how the
        // status knows the message is about this copy.
        report.shadowed = {ShadowedCopy{DocKind::project, doc, workspace, version, 0}};
        if (!fails) return PassOutcome(std::move(report));
        return PassOutcome(std::move(report), CacheError::from_server(ServerError::offline("gone")));
    };
    struct Step {
        const char* what;
        PassOutcome outcome;
        std::optional<std::string> last_error;
    };
    // The order matters, as the steps build on the memory left by those before. The failed pass
    // marks nothing as shown, so the second step still tells the copy; after that a new version or
    // another workspace makes it a different copy, which is told once more.
    const Step steps[] = {
        {"a pass that failed shows its failure", pass(team, 1, true), "gone"},
        {"so the next shows the copy", pass(team, 1, false), "refused"},
        {"the same copy again", pass(team, 1, false), std::nullopt},
        {"a new version", pass(team, 2, false), "refused"},
        {"the same version elsewhere", pass(ops, 2, false), "refused"},
        {"and that one again", pass(ops, 2, false), std::nullopt},
    };
    SyncStatus status;
    StatusMemory memory;
    for (const Step& step : steps) {
        apply_sync_error(status, step.outcome, at_ns(1, 0), memory);
        EXPECT_EQ(status.last_error, step.last_error) << step.what;
        // Three different copies are shown in all, but a newly shown one replaces the earlier one
        // of its document.
        EXPECT_LE(memory.shown_shadowed.size(), 1u) << "one copy remembered per document";
    }
}

// A report of the pass that covered `covered`, failing these documents:
// {step, id, name, message, kind}.
struct Failed {
    DocumentFailure::Step step;
    std::string id;
    std::string name;
    std::string message;
    DocKind kind = DocKind::project;
};
SyncReport covering(PassCoverage covered, const std::vector<Failed>& failed = {}) {
    SyncReport report;
    report.covered = std::move(covered);
    for (const Failed& f : failed) {
        add_document_failure(report, f.kind, f.id, f.name, f.message);
        // add_document_failure enters the failure as a download, so the step the test wants has to
        // be set on the entry just appended.
        report.failed.back().step = f.step;
    }
    return report;
}

TEST(SyncStatus, AFailedDocumentIsToldUntilAPassIsOverWithItWhateverElseSucceeds) {
    using Step = DocumentFailure::Step;
    // A full pass covers both directions.
    const PassCoverage full{true, true, std::nullopt};
    // A tick covers uploads alone, so it can end an upload failure but no download failure.
    const PassCoverage tick{true, false, std::nullopt};
    const auto changed = [](const std::string& id) {
        // Covers the download of this one project and nothing else.
        return PassCoverage{false, false, {{DocKind::project, id}}};
    };
    const std::string billing =
        R"(the project "Billing" could not be downloaded: server error 500: boom (id B))";
    const std::string sent = R"(the project "Mine" could not be uploaded: server error 500: boom (id M))";
    // Project O arrives in a pass that covers just O, so it succeeds without ending the failure of
    // any other document.
    SyncReport other_arrived = covering(changed("O"));
    other_arrived.pulled = 1;
    struct Case {
        const char* what;
        PassOutcome outcome;
        std::optional<std::string> last_error;
    };
    // Billing's failure outlives passes that did not cover it. When its own notice knows no name,
    // the kept entry lends one and "a project" becomes "the project "Billing"". The offline pass
    // hides the text but leaves the memory. The full pass then covers downloads without meeting
    // Billing, which ends that failure, and the last tick does the same for the upload.
    const Case steps[] = {
        {"a full pass fails Billing", covering(full, {{Step::download, "B", "Billing", billing}}), billing},
        {"another project's change arrives", other_arrived, billing},
        {"a tick with nothing to send", covering(tick), billing},
        {"Billing's own notice fails it again, naming nothing",
         covering(changed("B"), {{Step::download, "B", "",
                                  "a project could not be downloaded: no answer from the server (id B)"}}),
         R"(the project "Billing" could not be downloaded: no answer from the server (id B))"},
        {"the server gone", PassOutcome::failed(CacheError::from_server(ServerError::offline("gone"))),
         "gone"},
        {"back, and Billing's notice fails it as before",
         covering(changed("B"), {{Step::download, "B", "Billing", billing}}), billing},
        {"an upload fails too, at a tick", covering(tick, {{Step::upload, "M", "Mine", sent}}),
         "2 documents could not be synced: " + billing + "; " + sent},
        {"a full pass brings Billing in, the upload still failing",
         covering(full, {{Step::upload, "M", "Mine", sent}}), sent},
        {"a change elsewhere", other_arrived, sent},
        {"a tick no longer sends it", covering(tick), std::nullopt},
    };
    SyncStatus status;
    // One memory has to go through all the steps; with a new one at each, the second would already
    // show no error.
    StatusMemory memory;
    for (const Case& step : steps) {
        apply_sync_error(status, step.outcome, at_ns(1, 0), memory);
        EXPECT_EQ(status.last_error, step.last_error) << step.what;
    }
}

// Whichever pass met them first (a change notice's pass about an
// environment may come before the full pass), failed projects are told
// before failed environments.
TEST(SyncStatus, FailedProjectsAreToldBeforeFailedEnvironments) {
    using Step = DocumentFailure::Step;
    // The name is empty and no kept entry has one to lend, so the message stays word for word as
    // given.
    const Failed environment{Step::download, "E", "", "environment E", DocKind::environment};
    SyncStatus status;
    StatusMemory memory;
    // This pass covers the environment alone, which leaves it as the first entry of the memory.
    apply_sync_error(status, covering({false, false, {{DocKind::environment, "E"}}}, {environment}),
                     at_ns(1, 0), memory);
    // The full pass meets both: the environment is replaced where it stands, and the project,
    // being new, is inserted in front of it.
    apply_sync_error(
        status, covering({true, true, std::nullopt}, {{Step::download, "P", "", "project P"}, environment}),
        at_ns(2, 0), memory);
    EXPECT_EQ(status.last_error, "2 documents could not be synced: project P; environment E");
}

TEST(SyncStatus, ManyProblemsAreCountedWithTheFirstTenTold) {
    struct Case {
        int failed;
        std::string last_error;
    };
    // Ten is the limit itself, so all are named and no count follows; with 28, ten are named and
    // 28 - 10 = 18 are counted.
    const Case cases[] = {
        {1, "m0"},
        {3, "3 documents could not be synced: m0; m1; m2"},
        {10, "10 documents could not be synced: m0; m1; m2; m3; m4; m5; m6; m7; m8; m9"},
        {28, "28 documents could not be synced: m0; m1; m2; m3; m4; m5; m6; m7; m8; m9; and 18 more"},
    };
    for (const Case& c : cases) {
        std::vector<Failed> failed;
        // Each failure gets an id of its own, since failures of one document would be told as a
        // single problem.
        for (int i = 0; i < c.failed; ++i)
            failed.push_back(
                {DocumentFailure::Step::download, std::to_string(i), "", "m" + std::to_string(i)});
        SyncStatus status;
        apply_sync_error(status, covering({true, true, std::nullopt}, failed), at_ns(1, 0));
        EXPECT_EQ(status.last_error, c.last_error) << c.failed;
    }
}

TEST(SyncStatus, OnlyAnUnreachableFeedWhileSyncingOrIdleGoesOffline) {
    // Holds the outcomes that must leave the status alone, all but Unreachable; a new enumerator
    // has to be added by hand to be tested.
    const FeedOutcome others[] = {FeedOutcome::Ended, FeedOutcome::NoFeedEndpoint, FeedOutcome::Failed,
                                  FeedOutcome::Broken, FeedOutcome::LoopGone};
    for (SyncState state : {SyncState::logged_out, SyncState::offline, SyncState::syncing, SyncState::idle}) {
        for (FeedOutcome outcome : others) {
            SyncStatus status;
            status.state = state;
            status.last_error = "kept";
            EXPECT_FALSE(feed_connect_error(status, outcome));
            EXPECT_EQ(status.state, state);
            EXPECT_EQ(status.last_error, "kept");
        }
        SyncStatus status;
        status.state = state;
        status.last_error = "kept";
        // When already offline or logged out, even an unreachable feed changes nothing, and the
        // earlier text stays.
        const bool acts = state == SyncState::syncing || state == SyncState::idle;
        EXPECT_EQ(feed_connect_error(status, FeedOutcome::Unreachable), acts) << static_cast<int>(state);
        EXPECT_EQ(status.state, acts ? SyncState::offline : state);
        EXPECT_EQ(status.last_error, acts ? "change feed: could not connect" : "kept");
    }
}

TEST(SyncReport, MergeAppendsAfterTheTotalsOwnAndAddsCounters) {
    SyncReport total;
    total.conflicts = {conflict(1)};
    total.messages = {"a"};
    total.pulled = 1;
    total.uploaded = 2;
    SyncReport part;
    part.conflicts = {conflict(2), conflict(3)};
    part.messages = {"b"};
    // Its message index is 0, the place of "b" within the part. The total already has one message,
    // so merging has to move the index to 1, or it would point at "a".
    part.shadowed = {ShadowedCopy{DocKind::environment, {}, {}, 7, 0}};
    // Adds "c" after "b" in the part, so this index too has to be shifted by the merge.
    add_document_failure(part, DocKind::project, "P", "Plan", "c");
    part.covered.downloads = true;
    part.uploaded = 1;
    part.removed = 4;
    merge_sync_report(total, std::move(part));
    // A status is filled here just so that conflict_numbers can read the merged list.
    SyncStatus as_status;
    as_status.conflicts = total.conflicts;
    EXPECT_EQ(conflict_numbers(as_status), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(total.messages, (std::vector<std::string>{"a", "b", "c"}));
    const ShadowedCopy moved{DocKind::environment, {}, {}, 7, 1};
    EXPECT_EQ(total.shadowed, std::vector<ShadowedCopy>{moved})
        << "the shadowed copy still points at its own message";
    // Stops the test if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(total.failed.size(), 1u);
    EXPECT_EQ(total.messages[total.failed[0].message], "c") << "so does the failed document";
    EXPECT_TRUE(total.covered.downloads);
    EXPECT_EQ(total.pulled, 1u);
    // 2 of the total's own and 1 of the part.
    EXPECT_EQ(total.uploaded, 3u);
    EXPECT_EQ(total.removed, 4u);
}

class RecordingHost : public SyncHost {
  public:
    // The work is dropped without being run, so this host does not suit a test that needs a
    // database.
    void with_database(const std::function<void(store::sqlite::Connection&)>&) override {}
    void emit(std::string_view event, std::string payload_json) override {
        if (event == "refused") throw std::runtime_error("refused");
        events.push_back(std::string(event) + " " + payload_json);
    }
    boost::asio::any_io_executor runtime() override { return {}; }
    // Filled without a lock, so events have to be emitted from one thread at a time.
    std::vector<std::string> events;
};

TEST(SyncEvents, EachEventHasItsNameAndPayload) {
    auto host = std::make_shared<RecordingHost>();
    SyncEventSink sink(host);
    sink(StatusChanged{SyncStatus{}});
    // An event without data still has a payload, the JSON text null, as the expected line shows.
    sink(DocumentsChanged{});
    SuitesChanged suites{"suiteRun", {}, {}};
    // The two ids end in different numbers, so swapping them in the payload would fail the test.
    suites.suite_id.bytes[15] = 1;
    suites.workspace_id.bytes[15] = 2;
    sink(suites);
    // The whole list is compared, which also pins the order and that each call sent one event.
    EXPECT_EQ(host->events,
              (std::vector<std::string>{
                  R"(sync://status {"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})",
                  "sync://changed null",
                  R"(suites://changed {"kind":"suiteRun","suiteId":"00000000-0000-0000-0000-000000000001",)"
                  R"("workspaceId":"00000000-0000-0000-0000-000000000002"})",
              }));
}

}  // namespace
}  // namespace quorvane::sync
