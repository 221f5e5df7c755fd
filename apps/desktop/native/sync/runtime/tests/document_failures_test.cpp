// Shared documents the server fails one by one, as the status tells them: a
// document whose exchange dies on the wire keeps none of the others away at
// the start's pass nor at Sync Now, while a server that stops mid-pass
// still ends it offline, and soon; a failed document stays told until it
// arrives, whatever else arrives meanwhile; many are counted.

#include <gtest/gtest.h>

#include <chrono>

#include "apps/desktop/native/sync/runtime/tests/loop_fixture.h"

namespace quorvane::sync::runtime {
namespace {

using testing::eventually;
using testing::Json;
using testing::project_doc;

const server::client::ServerLimits kLimits = server::testing::kQuickLimits;

// Projects "P1".."Pn" in workspace One, listed in that order, with ids
// ending in their number.
std::string project_id(int n) {
    const std::string digits = std::to_string(n);
    return "0190cccc-0000-7000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

class DocumentFailures : public LoopTest {
  protected:
    DocumentFailures() { client = server::testing::make_client(server.url(), stores, kLimits); }
    void share_projects(int n) {
        for (int i = 1; i <= n; ++i)
            put_remote(one, DocKind::project, project_doc(project_id(i), "P" + std::to_string(i)));
    }
    void script_fetch(int n, Json script) {
        this->script("GET", "/api/v1/projects/" + project_id(n), std::move(script), 1000);
    }
    // The ids of the projects here, clean, in id order.
    std::vector<std::string> here() {
        std::vector<std::string> out;
        for (const auto& row : host->query("SELECT id FROM projects WHERE dirty = 0 ORDER BY id"))
            out.push_back(row[0]);
        return out;
    }
    static std::vector<std::string> projects(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i)
            out.push_back(project_id(i));
        return out;
    }
    std::optional<std::string> last_error() { return get_sync_status(*handle).last_error; }
    static std::string no_answer(int n) {
        return "the project \"P" + std::to_string(n) +
               "\" could not be downloaded: no answer from the server (id " + project_id(n) + ")";
    }
};

struct WireCase {
    const char* what;
    Json script;
};
void PrintTo(const WireCase& tested, std::ostream* out) {
    *out << tested.what;
}

std::string case_name(const ::testing::TestParamInfo<WireCase>& tested) {
    return tested.param.what;
}

class NoAnswer : public DocumentFailures, public ::testing::WithParamInterface<WireCase> {};

// Twenty projects, the first listed met by no answer: a connection closed
// with no status line (a worker crashing on it, a proxy dropping it), or a
// GET held past the time limit.
TEST_P(NoAnswer, ForOneDocumentKeepsNoOtherAwayAtTheStartNorAtSyncNowAndItIsNamed) {
    without_feed();
    share_projects(20);
    script_fetch(1, GetParam().script);
    start();
    ASSERT_TRUE(eventually([&] { return idle_now() && !handle->pass_lock->locked(); })) << "the start's pass";
    EXPECT_EQ(here(), projects(2, 20)) << "the nineteen others are in";
    EXPECT_EQ(last_error(), no_answer(1));

    const int asked = count("GET /api/v1/projects/" + project_id(1));
    const SyncStatus now = sync_now();
    EXPECT_EQ(now.state, SyncState::idle);
    EXPECT_EQ(now.last_error, no_answer(1));
    EXPECT_GT(count("GET /api/v1/projects/" + project_id(1)), asked) << "Sync Now asked for it again";
    EXPECT_EQ(here(), projects(2, 20));

    server.control("DELETE", "/_control/script");
    server.release_held();
    const SyncStatus mended = sync_now();
    EXPECT_EQ(mended.last_error, std::nullopt);
    EXPECT_EQ(here(), projects(1, 20));
}

INSTANTIATE_TEST_SUITE_P(Wire, NoAnswer,
                         ::testing::Values(WireCase{"closed", {{"drop", true}}},
                                           WireCase{"held", {{"hold", true}}}),
                         case_name);

class ServerStops : public DocumentFailures, public ::testing::WithParamInterface<WireCase> {};

// The server stops at the fifth project's GET: it closes every connection
// unanswered, or holds every request, from then on.
TEST_P(ServerStops, MidPassAndThePassEndsOfflineWithinTwoCallLimits) {
    share_projects(20);
    Json stop = GetParam().script;
    stop["stop"] = true;
    script_fetch(5, stop);
    const auto began = std::chrono::steady_clock::now();
    const SyncStatus status = sync_now();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(status.state, SyncState::offline) << status.last_error.value_or("");
    EXPECT_LT(took, std::chrono::milliseconds(2 * kLimits.call_ms))
        << "one call's wait and a probe's, no more";
    EXPECT_EQ(here(), projects(1, 4)) << "what came before the stop";
    for (int i = 6; i <= 20; ++i)
        EXPECT_EQ(count("GET /api/v1/projects/" + project_id(i)), 0) << "no document asked after the stop";
    server.control("DELETE", "/_control/script");
    server.release_held();
}

INSTANTIATE_TEST_SUITE_P(Wire, ServerStops,
                         ::testing::Values(WireCase{"closing", {{"drop", true}}},
                                           WireCase{"holding", {{"hold", true}}}),
                         case_name);

// Billing's download fails; a teammate's change of another project arrives
// through the feed, and a tick passes: the failure is still told, until
// Billing's own change brings it in.
TEST_F(DocumentFailures, AreToldUntilTheyArriveWhateverElseArrivesMeanwhile) {
    put_remote(one, DocKind::project, project_doc(project_id(1), "Billing"));
    put_remote(one, DocKind::project, project_doc(project_id(2), "Other"));
    script_fetch(1, {{"status", 500}, {"body", {{"code", "boom"}, {"message", "boom"}}}});
    const std::string billing =
        "the project \"Billing\" could not be downloaded: server error 500: boom (id " + project_id(1) + ")";
    ASSERT_NO_FATAL_FAILURE(start_and_settle());
    EXPECT_EQ(last_error(), billing);

    put_remote(one, DocKind::project, project_doc(project_id(2), "Other, renamed"));
    ASSERT_TRUE(eventually([&] {
        return local_doc(DocKind::project, project_id(2))["name"] == "Other, renamed" &&
               !handle->pass_lock->locked();
    })) << "the teammate's change arrived";
    EXPECT_EQ(get_sync_status(*handle).state, SyncState::idle);
    EXPECT_EQ(last_error(), billing) << "not \"Synced\" with Billing missing";
    next_tick();
    EXPECT_EQ(last_error(), billing);

    server.control("DELETE", "/_control/script");
    put_remote(one, DocKind::project, project_doc(project_id(1), "Billing"));  // its own notice
    ASSERT_TRUE(eventually([&] { return rows(DocKind::project).size() == 2 && !last_error(); }))
        << last_error().value_or("");
}

// An edit the server refuses to take is told at every tick, and no longer
// once there is nothing left to send: the document was deleted here.
TEST_F(DocumentFailures, AnUploadIsToldUntilItIsNoLongerToBeSent) {
    without_feed();
    share_projects(1);
    put_local(DocKind::project, project_id(1), project_doc(project_id(1), "Mine"), one, 1, true);
    script("PUT", "/api/v1/projects/" + project_id(1),
           {{"status", 500}, {"body", {{"code", "boom"}, {"message", "boom"}}}}, 1000);
    start();
    const std::string refused =
        "the project \"Mine\" could not be uploaded: server error 500: boom (id " + project_id(1) + ")";
    ASSERT_TRUE(eventually([&] { return idle_now() && last_error() == refused; }))
        << last_error().value_or("");
    ASSERT_TRUE(clock->wait_for_wait(kTickPeriod));
    next_tick();
    EXPECT_EQ(last_error(), refused);
    host->exec("DELETE FROM projects");
    next_tick();
    EXPECT_EQ(last_error(), std::nullopt);
}

TEST_F(DocumentFailures, ManyAreCountedWithTheFirstNamed) {
    share_projects(100);
    for (int i = 1; i <= 100; ++i)
        if (i % 7 == 3 || i % 7 == 5)  // 28 of them
            script_fetch(i, {{"status", 500}, {"body", {{"code", "boom"}, {"message", "boom"}}}});
    const SyncStatus status = sync_now();
    EXPECT_EQ(here().size(), 72u);
    ASSERT_TRUE(status.last_error);
    const std::string first =
        "the project \"P3\" could not be downloaded: server error 500: boom (id " + project_id(3) + ")";
    EXPECT_TRUE(status.last_error->starts_with("28 documents could not be synced: " + first + "; "))
        << *status.last_error;
    EXPECT_TRUE(status.last_error->ends_with("; and 18 more")) << *status.last_error;
}

}  // namespace
}  // namespace quorvane::sync::runtime
