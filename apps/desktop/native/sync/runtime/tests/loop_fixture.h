#pragma once
// The sync handle with both tasks running against the stand-in server, the
// loop's timer on a manual clock: starting, settling, ticking and Sync Now
// as the tests of the loop and of its outcomes use them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/runtime/pass_outcome.h"
#include "apps/desktop/native/sync/runtime/sync_handle.h"
#include "apps/desktop/native/sync/runtime/sync_loop.h"
#include "apps/desktop/native/sync/testing/sync_world.h"

namespace quorvane::sync::runtime {

// A full pass as the sync-now command makes it: under the pass lock, its
// outcome applied unless synchronisation was stopped or restarted meanwhile,
// and the status sent either way.
inline AppliedOutcome sync_now(boost::asio::thread_pool& pool, SyncHandle& handle, const Client& client,
                               const std::shared_ptr<SyncHost>& host) {
    std::uint64_t stops = 0;
    {
        std::lock_guard lock(handle.status->mutex);
        stops = handle.status->stops;
    }
    const PassOutcome outcome = server::testing::run(
        pool, with_pass_lock(
                  handle, [&] { return engine::run_sync_command(client, host, SyncCommand::full_sync()); }));
    return apply_pass_outcome(*handle.status, SyncEventSink(host), outcome, stops, StatusEvent::always);
}

class LoopTest : public ::testing::Test, public testing::SyncWorld {
  protected:
    ~LoopTest() override {
        stop_sync(*handle, SyncEventSink(host));
        // The aborted tasks let go of the pass lock as they unwind.
        testing::eventually([&] { return !handle->pass_lock->locked(); });
    }
    void start() { restart_sync(host, *handle, client); }
    // Starts, and waits until the start's full pass and the one the feed
    // asks for on connecting are both done. The feed connects only once the
    // first is: had its command come while the start's still waited, the
    // two would have made one pass.
    void start_and_settle() {
        script("GET", "/api/v1/ws", {{"hold", true}});
        start();
        ASSERT_TRUE(server.wait_for_held(1));
        ASSERT_TRUE(testing::eventually([&] {
            return idle_now() && count("GET /api/v1/workspaces") == 1 && !handle->pass_lock->locked();
        })) << "the start's pass";
        server.release_held();
        ASSERT_TRUE(testing::eventually([&] {
            return idle_now() && server.control("GET", "/_control/feed")["connections"] == 1 &&
                   count("GET /api/v1/workspaces") == 2 && !handle->pass_lock->locked();
        })) << "the one the feed asks for on connecting";
    }
    // The feed stays away, so that only the loop's own passes run.
    void without_feed() { script("GET", "/api/v1/ws", {{"status", 404}, {"body", ""}}, 1000); }
    int count(const std::string& request) {
        int n = 0;
        for (const auto& r : requests())
            n += r == request;
        return n;
    }
    std::vector<std::string> events_after(std::size_t from) {
        auto all = host->events();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    static bool is_status(const std::string& event, const std::string& state) {
        return event.starts_with("sync://status {\"state\":\"" + state + "\"");
    }
    bool idle_now() { return get_sync_status(*handle).state == SyncState::idle; }
    // Lets the timer's next tick fall due and waits until the loop waits again.
    void next_tick() {
        clock->advance(kTickPeriod);
        ASSERT_TRUE(clock->wait_for_wait(kTickPeriod)) << "the loop waits for its next tick again";
    }

    SyncStatus sync_now() { return runtime::sync_now(pool, *handle, client, host).status; }

    std::shared_ptr<async::ManualClock> clock = std::make_shared<async::ManualClock>();
    std::shared_ptr<SyncHandle> handle = new_sync_handle(clock);
    std::string one = workspace("One");
};

}  // namespace quorvane::sync::runtime
