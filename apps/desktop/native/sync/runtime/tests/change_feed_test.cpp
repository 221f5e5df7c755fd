// The change feed against the stand-in server's websocket: how an attempt
// ends, what each message turns into, the handshake as sent, the delays
// between attempts on a manual clock, and what reaches the status.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "apps/desktop/native/sync/runtime/change_feed.h"
#include "apps/desktop/native/sync/runtime/feed_connection.h"
#include "apps/desktop/native/sync/runtime/pass_outcome.h"
#include "apps/desktop/native/sync/testing/sync_world.h"
#include "tools/test_server/certificates.h"
#include "tools/test_server/reserved_port.h"

namespace quorvane::sync::runtime {
namespace {

using namespace std::chrono_literals;
using server::testing::run;
using testing::eventually;
using testing::Json;

// The two ids differ, so an event that swapped the suite's id and the workspace's would not match
// the expected text.
const std::string kProject = "0190aaaa-0000-7000-8000-000000000001";
const std::string kWorkspace = "0190bbbb-0000-7000-8000-000000000001";

// Runs one feed task on the pool against the test server, with the fixture in the place of the
// sync loop: it keeps the receiving end of the channel, and commands wait there until a test takes
// them. The feed works on another thread than the test, so its effects are awaited with
// `eventually` or through the clock, and the status is read under its mutex.
class FeedTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    // A new record is logged out, so without this a refused renewal would change nothing and send
    // no event.
    FeedTest() { status->status.state = SyncState::idle; }
    // An abort may return before the task has ended. Waiting here lets the coroutine finish before
    // the members, and after them the base with the pool and the server, are destroyed.
    ~FeedTest() override {
        feed.abort();
        eventually([&] { return feed.ended(); });
    }

    // The sender is moved into the task, so the fixture keeps none. The count of stops is left at
    // its default, which matches a record that was never started or stopped; a test that wants a
    // mismatch raises the record's count instead.
    void start(Client with = nullptr) {
        auto [sender, r] = async::make_channel<SyncCommand>(kCommandRoom);
        receiver.emplace(std::move(r));
        feed = async::Task::spawn(
            pool.get_executor(),
            sync_websocket_task(FeedShares{SyncEventSink(host), with ? with : client, status, clock},
                                std::move(sender)));
    }
    // Counts the connections open now, not those made so far: it is 1 again after each
    // reconnection and 0 after an abort.
    int connections() const { return server.control("GET", "/_control/feed")["connections"]; }
    // Taking the command is part of the polled condition, so a command returned here is gone from
    // the channel. An empty result means that none came within the limit, which is how the tests
    // show, with a short limit, that nothing was queued.
    std::optional<SyncCommand> next_command(std::chrono::milliseconds limit = 60s) {
        std::optional<SyncCommand> got;
        eventually([&] { return (got = receiver->try_receive()).has_value(); }, limit);
        return got;
    }
    void send(const Json& message, bool binary = false) {
        server.control("POST", "/_control/feed", {{"message", message}, {"binary", binary}});
    }
    // Waits for the next delay and lets it pass; its length.
    async::Clock::duration pass_delay() {
        // Advancing by exactly the pending wait fires it and nothing later. When the feed does not
        // wait at all, the zero returned makes the caller's comparison fail as well, and the empty
        // optional is not read.
        const auto next = clock->next_wait();
        EXPECT_TRUE(next) << "the feed waits";
        if (!next) return {};
        clock->advance(*next);
        return *next;
    }
    SyncState get_sync_status_of() {
        std::lock_guard lock(status->mutex);
        return status->status.state;
    }
    std::vector<std::string> status_events() {
        std::vector<std::string> out;
        for (const auto& event : host->events())
            if (event.starts_with("sync://status")) out.push_back(event);
        return out;
    }

    // Time stands still until a test advances it, so delays of up to a minute pass at once and can
    // be compared exactly.
    std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
    std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    std::optional<async::Receiver<SyncCommand>> receiver;
    async::Task feed;
};

TEST_F(FeedTest, AnOpenedFeedAsksForAFullPassThenPassesNoticesOn) {
    start();
    // Taking this first command out leaves only the commands that come of the messages for the
    // comparison below.
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    ASSERT_TRUE(eventually([&] { return connections() == 1; }));

    // The handshake as the server received it: the protocol's headers only,
    // the token in the query.
    const Json log_entries = log();
    // The reference points into the log, which is therefore held in a local. The upgrade is the
    // latest request because an open feed has asked for nothing since.
    const Json& upgrade = log_entries.back();
    EXPECT_EQ(upgrade["path"], "/api/v1/ws");
    EXPECT_TRUE(upgrade["query"].get<std::string>().starts_with("token=")) << upgrade["query"];
    std::vector<std::string> names;
    for (const auto& [name, value] : upgrade["headers"].items())
        names.push_back(name);
    // The list is exact, so any further header in the handshake, such as an origin or a user
    // agent, fails the test.
    EXPECT_EQ(names, (std::vector<std::string>{"connection", "host", "sec-websocket-key",
                                               "sec-websocket-version", "upgrade"}));
    EXPECT_EQ(upgrade["headers"]["connection"], "Upgrade");

    const std::string project = kProject;
    // Near misses stand between valid notices: wrong letter case, a missing id, a missing or null
    // workspace, text after the object. With the two sent after the loop there are fourteen
    // messages, of which five become commands and one, the suite run with its workspace, becomes
    // an event. The others must not end the connection either, or the later notices would be lost.
    const Json messages[] = {
        {{"type", "changed"}, {"kind", "project"}, {"id", project}, {"extra", {1, 2}}},
        {{"type", "changed"}, {"kind", "environment"}, {"id", project}},
        {{"type", "changed"}, {"kind", "suiteRun"}, {"id", project}, {"workspaceId", kWorkspace}},
        {{"type", "changed"}, {"kind", "suite"}, {"id", project}},  // no workspace
        {{"type", "changed"},
         {"kind", "suite"},
         {"id", project},
         {"workspaceId", nullptr}},                                                         // null workspace
        {{"type", "changed"}, {"kind", "project"}, {"id", project}, {"workspaceId", "x"}},  // not a UUID
        {{"type", "Changed"}, {"kind", "project"}, {"id", project}},
        {{"type", "changed"}, {"kind", "Project"}, {"id", project}},
        {{"type", "changed"}, {"kind", "workspace"}},                                // no id
        Json::array({"changed", "project", project}),                                // the array form
        "{\"type\":\"changed\",\"kind\":\"project\",\"id\":\"" + project + "\"} x",  // text after it
        {{"type", "changed"}, {"kind", "workspace"}, {"id", project}},
    };
    for (const Json& message : messages)
        send(message);
    send({{"type", "changed"}, {"kind", "project"}, {"id", project}}, true);  // binary: ignored
    // Messages are dealt with in order and each one whole, so the command from this one shows that
    // all before it, the binary one included, are done with.
    send({{"type", "changed"}, {"kind", "workspace"}, {"id", kWorkspace}});   // the last one

    const auto project_id = text::parse_uuid(project).value();
    const std::vector<SyncCommand> expected = {
        SyncCommand::document_changed(DocKind::project, project_id),
        SyncCommand::document_changed(DocKind::environment, project_id),
        SyncCommand::document_changed(DocKind::project, project_id),
        SyncCommand::full_sync(),
        SyncCommand::full_sync(),
    };
    std::vector<SyncCommand> got;
    // Reading one command at a time lets a failure tell which one is missing and what kind came
    // before it; -1 stands for none.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto command = next_command();
        ASSERT_TRUE(command) << "command " << i << " after " << got.size() << ", the last "
                             << (got.empty() ? -1 : static_cast<int>(got.back().kind));
        got.push_back(*command);
    }
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(next_command(100ms)) << "nothing else came of the messages";
    // The whole list of events is compared, so this also shows that the messages sent no status
    // event.
    EXPECT_EQ(host->events(),
              (std::vector<std::string>{R"(suites://changed {"kind":"suiteRun","suiteId":")" + project +
                                        R"(","workspaceId":")" + kWorkspace + R"("})"}));
}

TEST_F(FeedTest, AFeedClosedByTheServerReconnectsAfterOneSecondWithAFreshToken) {
    start();
    // Several rounds are needed to show that the delay does not grow: after a close it is 1 s each
    // time, where failures in a row would give 1, 2 and 4 s.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(next_command(), SyncCommand::full_sync()) << "one full pass per connection";
        ASSERT_TRUE(eventually([&] { return connections() == 1; }));
        // Cleared while the connection is open and before it is dropped, so that the first two
        // requests in the log belong to the next attempt: the renewal, then the upgrade.
        clear_log();
        server.control("POST", "/_control/feed/drop", {{"mode", "close"}});
        EXPECT_EQ(pass_delay(), 1s);
        ASSERT_TRUE(eventually([&] { return requests().size() >= 2; }));
        EXPECT_EQ(requests()[0], "POST /api/v1/auth/refresh");
        EXPECT_EQ(requests()[1], "GET /api/v1/ws");
    }
    EXPECT_TRUE(status_events().empty()) << "a closed feed changes nothing in the status";
}

// A connection that opened does not reset the delay by itself; only the way it ended counts. The
// close gives 1 s, and the reset after a successful reconnection doubles that to 2 s instead of
// starting again at 1 s.
TEST_F(FeedTest, ABrokenConnectionDoublesTheDelayThatCameBefore) {
    start();
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    ASSERT_TRUE(eventually([&] { return connections() == 1; }));
    server.control("POST", "/_control/feed/drop", {{"mode", "close"}});
    EXPECT_EQ(pass_delay(), 1s);
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    ASSERT_TRUE(eventually([&] { return connections() == 1; }));
    server.control("POST", "/_control/feed/drop", {{"mode", "reset"}});
    EXPECT_EQ(pass_delay(), 2s);
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
}

TEST_F(FeedTest, AnUnreachableServerBacksOffToAMinuteAndGoesOfflineOnce) {
    const test_server::ReservedPort closed;
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closed.port());
    stores->put(nowhere, "R-ada");
    start(server::testing::make_client(nowhere, stores));
    std::vector<std::chrono::seconds> delays;
    // Eight delays reach past the cap: 32 s doubled would be 64 s and is held at 60 s, and the
    // last one shows that it stays there. Eight failures still send one event, since only the
    // first changes the status.
    for (int i = 0; i < 8; ++i)
        delays.push_back(std::chrono::duration_cast<std::chrono::seconds>(pass_delay()));
    EXPECT_EQ(delays, (std::vector<std::chrono::seconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));
    EXPECT_EQ(
        status_events(),
        (std::vector<std::string>{
            R"(sync://status {"state":"offline","lastSyncAt":null,"conflicts":[],"lastError":"change feed: could not connect"})"}));
}

// What the sync loop and the sync-now command do when a pass reaches the
// server while the status is offline.
TEST_F(FeedTest, APassThatEndsAnOutageCutsTheWaitShortOnceBetweenTwoOpenedConnections) {
    // Three dropped handshakes give the waits of 1, 2 and 4 s that the test steps through; the
    // fourth attempt meets the real feed and opens.
    script("GET", "/api/v1/ws", {{"drop", true}}, 3);
    const auto server_back = [&] {
        // A successful pass with an empty report, applied with the count 0 that the record still
        // has, so it is not turned away as coming from before a stop.
        apply_pass_outcome(*status, SyncEventSink(host), PassOutcome(SyncReport{}), 0);
    };
    const auto offers_its_wait = [&] {
        std::lock_guard lock(status->mutex);
        return status->feed_rest != nullptr;
    };
    start();
    ASSERT_TRUE(clock->wait_for_wait(1s)) << "unreachable once";
    ASSERT_EQ(get_sync_status_of(), SyncState::offline);

    server_back();
    // The clock has not moved, so a wait of 2 s can only mean that the 1 s wait was cut short and
    // a second attempt failed.
    ASSERT_TRUE(clock->wait_for_wait(2s)) << "woken, the next attempt came at once and failed too";
    EXPECT_EQ(get_sync_status_of(), SyncState::offline);
    EXPECT_FALSE(offers_its_wait()) << "no second cut without having reached the feed";
    // The state is offline again but `feed_rest` is empty, so this pass has nothing to wake and
    // the clock must be advanced for the third attempt.
    server_back();
    clock->advance(2s);
    ASSERT_TRUE(clock->wait_for_wait(4s)) << "the wait ran its whole length";

    // Reached and lost again: the next outage's end cuts the wait again.
    clock->advance(4s);
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    ASSERT_TRUE(eventually([&] { return connections() == 1; }));
    server.control("POST", "/_control/feed/drop", {{"mode", "reset"}});
    ASSERT_TRUE(eventually(offers_its_wait));
    {
        // Set by hand because a pass wakes the feed only when it finds the status offline. The
        // wait now pending is 4 s doubled, so without the wake-up no command would come while the
        // clock stands still.
        std::lock_guard lock(status->mutex);
        status->status.state = SyncState::offline;
    }
    server_back();
    EXPECT_EQ(next_command(), SyncCommand::full_sync()) << "connected again without the clock moving";
}

TEST_F(FeedTest, AMissingFeedEndpointIsAskedAgainEveryMinuteWithoutAStatusChange) {
    // Far more answers than the four attempts use, so none of them reaches the real feed. The
    // delay is 60 s from the first attempt on, with no doubling towards it, and no full pass is
    // asked for because no connection opened.
    script("GET", "/api/v1/ws", {{"status", 404}, {"body", {{"code", "notFound"}, {"message", "no feed"}}}},
           100);
    start();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pass_delay(), 60s) << i;
    EXPECT_TRUE(status_events().empty());
    EXPECT_FALSE(next_command(50ms));
}

TEST_F(FeedTest, ARefusedRenewalSignsOutAndEndsTheFeed) {
    script("POST", "/api/v1/auth/refresh",
           {{"status", 401}, {"body", {{"code", "invalidRefreshToken"}, {"message", "no"}}}});
    start();
    ASSERT_TRUE(eventually([&] { return feed.ended(); }));
    // The state goes from idle to logged out with no last error: a refused renewal is shown as a
    // sign-out, not as a failure of the feed.
    EXPECT_EQ(
        status_events(),
        (std::vector<std::string>{
            R"(sync://status {"state":"loggedOut","lastSyncAt":null,"conflicts":[],"lastError":null})"}));
    EXPECT_TRUE(clock->pending().empty()) << "no further attempt";
}

// A stop (sign-out) that comes while the feed is still ending leaves the
// status to whoever stopped it: the late outcome is dropped.
TEST_F(FeedTest, AFeedThatEndsAfterAStopLeavesTheStatusAlone) {
    script("POST", "/api/v1/auth/refresh",
           {{"status", 401}, {"body", {{"code", "invalidRefreshToken"}, {"message", "no"}}}});
    {
        // The mismatch is set up before the feed starts, so the test need not catch the feed in
        // the middle of ending.
        std::lock_guard lock(status->mutex);
        status->stops = 1;  // the feed below was started before this stop
        status->status = SyncStatus{};
    }
    start();
    ASSERT_TRUE(eventually([&] { return feed.ended(); }));
    EXPECT_TRUE(status_events().empty());
    std::lock_guard lock(status->mutex);
    EXPECT_EQ(status->status, SyncStatus{});
}

TEST_F(FeedTest, AnAbortedFeedDropsItsConnection) {
    start();
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    ASSERT_TRUE(eventually([&] { return connections() == 1; }));
    // The feed is idle in a read at this point, so the abort has to interrupt that read. Both ends
    // are checked, the task's and the server's count of connections.
    feed.abort();
    EXPECT_TRUE(eventually([&] { return feed.ended(); }));
    EXPECT_TRUE(eventually([&] { return connections() == 0; }));
}

TEST_F(FeedTest, TheFeedEndsOnceTheLoopIsGone) {
    start();
    ASSERT_EQ(next_command(), SyncCommand::full_sync());
    // Destroying the receiver plays the end of the loop. The notice sent next gives the feed a
    // command to pass on, which is how it finds the receiver gone.
    receiver.reset();
    send({{"type", "changed"}, {"kind", "workspace"}, {"id", kWorkspace}});
    EXPECT_TRUE(eventually([&] { return feed.ended(); }));
}

// Runs single attempts directly, without the feed's retries, clock or status. Both handlers answer
// true throughout, so LoopGone cannot be the result and the connection alone decides the outcome.
TEST_F(FeedTest, HowOneAttemptEnds) {
    test_server::TestCertificates certificates;
    test_server::TestServer tls_server(test_server::ServerOptions{certificates.self_signed()});
    const test_server::ReservedPort closed;
    const std::string ws =
        "ws://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/ws?token=" + ada_token;
    struct Case {
        const char* what;
        std::string url;
        std::optional<Json> scripted;
        FeedOutcome outcome;
    };
    // An attempt that gets no HTTP answer from a usable URL is Unreachable, whether the lookup,
    // the connection, the TLS handshake or the upgrade broke off. A 404 has an outcome of its own
    // because it leads to the fixed delay of a minute. Any other refusal, and a URL that cannot be
    // used, is Failed. The name under .invalid is reserved and never resolves.
    const Case cases[] = {
        {"nothing listens", "ws://127.0.0.1:" + std::to_string(closed.port()) + "/",
         std::nullopt, FeedOutcome::Unreachable},
        {"a certificate that does not verify",
         "wss://127.0.0.1:" + std::to_string(tls_server.port()) + "/api/v1/ws", std::nullopt,
         FeedOutcome::Unreachable},
        {"a name that does not resolve", "ws://no-such-host.invalid/", std::nullopt,
         FeedOutcome::Unreachable},
        {"the socket closed during the handshake", ws, Json{{"drop", true}}, FeedOutcome::Unreachable},
        {"404", ws, Json{{"status", 404}, {"body", ""}}, FeedOutcome::NoFeedEndpoint},
        {"a redirect is not followed", ws,
         Json{{"status", 302}, {"headers", {{"Location", "/"}}}, {"body", ""}}, FeedOutcome::Failed},
        {"an unknown token", "ws://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/ws?token=nobody",
         std::nullopt, FeedOutcome::Failed},
        {"not a websocket URL", "http://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/ws",
         std::nullopt, FeedOutcome::Failed},
        {"not a URL", "ws://", std::nullopt, FeedOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.scripted) script("GET", "/api/v1/ws", *c.scripted);
        const FeedOutcome outcome =
            run(pool, run_feed_connection(
                          c.url, []() -> boost::asio::awaitable<bool> { co_return true; },
                          [](std::string) -> boost::asio::awaitable<bool> { co_return true; }));
        // Compared as integers so that a mismatch prints readable numbers.
        EXPECT_EQ(static_cast<int>(outcome), static_cast<int>(c.outcome));
    }
}

// The server's close frame comes with the socket closed at once, so the
// reply to it (or the teardown after it) fails; whether it does depends on
// how fast the peer's reset arrives, hence many connections.
TEST_F(FeedTest, ACloseFrameEndsTheFeedEvenWhenTheServerIsGoneBeforeTheReply) {
    const std::string ws =
        "ws://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/ws?token=" + ada_token;
    constexpr int kConnections = 40;
    int ended = 0;
    for (int i = 0; i < kConnections; ++i) {
        // Written by the handler on a pool thread and read by the test thread, hence atomic. It is
        // captured by reference, so the wait for the outcome below also keeps it alive for as long
        // as the connection uses it.
        std::atomic<bool> open = false;
        auto outcome =
            boost::asio::co_spawn(pool,
                                  run_feed_connection(
                                      ws,
                                      [&open]() -> boost::asio::awaitable<bool> {
                                          open = true;
                                          co_return true;
                                      },
                                      [](std::string) -> boost::asio::awaitable<bool> { co_return true; }),
                                  boost::asio::use_future);
        ASSERT_TRUE(eventually([&] { return open.load(); })) << i;
        // The drop must come after the opening, or there would be nothing to drop. A count of
        // exactly 1 also shows that the connection of the round before is gone.
        ASSERT_EQ(server.control("POST", "/_control/feed/drop", {{"mode", "closeAtOnce"}})["dropped"], 1)
            << i;
        // The bounded wait makes a connection that never ends fail the test, where get() alone
        // would block for good.
        ASSERT_EQ(outcome.wait_for(60s), std::future_status::ready) << i;
        const FeedOutcome got = outcome.get();
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(FeedOutcome::Ended)) << "connection " << i;
        ended += got == FeedOutcome::Ended;
    }
    EXPECT_EQ(ended, kConnections);
}

// Needs no server or fixture, since the next delay follows from the outcome and the delay before
// it alone. A previous delay of 0 stands for a first attempt and gives 1 s; 4 s becomes 8 s, and
// 32 s becomes 60 s, not 64. Ended goes back to 1 s even from 60 s, and NoFeedEndpoint jumps to 60
// s even from 1 s.
TEST(FeedDelay, DoublesFromOneSecondToAMinuteAndOnlyAClosedFeedStartsAgain) {
    struct Case {
        FeedOutcome outcome;
        int previous;
        int next;
    };
    const Case cases[] = {
        {FeedOutcome::Failed, 0, 1},   {FeedOutcome::Broken, 1, 2},      {FeedOutcome::Unreachable, 32, 60},
        {FeedOutcome::Failed, 60, 60}, {FeedOutcome::Ended, 60, 1},      {FeedOutcome::NoFeedEndpoint, 1, 60},
        {FeedOutcome::Broken, 60, 60}, {FeedOutcome::Unreachable, 4, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_feed_delay(c.outcome, std::chrono::seconds(c.previous)), std::chrono::seconds(c.next))
            << static_cast<int>(c.outcome) << " after " << c.previous;
}

}  // namespace
}  // namespace quorvane::sync::runtime
