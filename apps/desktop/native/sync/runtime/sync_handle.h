#pragma once
// SyncHandle: how the rest of the program starts, restarts and stops
// synchronisation and reads its status. While a user is signed in, two tasks
// run on the shared runtime: the sync loop, which makes the passes, and the
// change feed, which listens to the server's websocket and wakes the loop;
// a bounded channel of commands joins them.
//
// Locks: `status` only to change or copy the record; `tasks` only to swap
// or take the running tasks; `pass_lock` (asynchronous, one permit, first
// come first served) around every sync pass and around the commands that
// must not overlap one. Inside a pass the database mutex is taken for each
// cache operation and a token refresh may take the client's refresh lock:
// always pass lock first, never the other way round.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/runtime/shared_status.h"
#include "apps/desktop/native/sync/sync_command.h"
#include "apps/desktop/native/sync/sync_host.h"
#include "core/async/async_mutex.h"
#include "core/async/channel.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/server/client/server_client.h"
#include "core/server/session/session.h"

namespace quorvane::sync::runtime {

using Client = std::shared_ptr<server::client::ServerClient>;

inline constexpr std::size_t kCommandRoom = 64;

struct SyncTasks {
    async::Task loop;
    async::Task feed;
    async::Sender<SyncCommand> sender;  // the handle's own sender of the running channel
};

class SyncHandle {
  public:
    // The loop's timer and the feed's delays run on `clock`.
    explicit SyncHandle(std::shared_ptr<async::Clock> clock = async::steady_clock());

    const std::shared_ptr<SharedStatus> status = std::make_shared<SharedStatus>();
    const std::shared_ptr<async::AsyncMutex> pass_lock = std::make_shared<async::AsyncMutex>();
    const std::shared_ptr<async::Clock> clock;

  private:
    friend void spawn_sync_tasks(SyncHandle&, Client, std::shared_ptr<SyncHost>, SyncEventSink);
    friend void stop_sync(SyncHandle&, const SyncEventSink&);
    friend bool sync_running(const SyncHandle&);
    mutable std::mutex tasks_mutex_;
    std::optional<SyncTasks> tasks_;  // guarded by tasks_mutex_; none while stopped
};

// Status "loggedOut", no tasks.
std::shared_ptr<SyncHandle> new_sync_handle(std::shared_ptr<async::Clock> clock = async::steady_clock());

// At start-up: starts synchronisation when the session has a signed-in
// client; otherwise nothing happens and nothing is reported.
void start_sync_runtime(const server::session::ServerSession& session, std::shared_ptr<SyncHost> app,
                        SyncHandle& handle);

// (Re)starts synchronisation with a signed-in client: new tasks on a new
// channel, the status "syncing" (sent), one FullSync queued; then the tasks
// of the previous start are aborted.
void restart_sync(std::shared_ptr<SyncHost> app, SyncHandle& handle, Client client);
void spawn_sync_tasks(SyncHandle& handle, Client client, std::shared_ptr<SyncHost> app, SyncEventSink sink);

// Aborts the running tasks and resets the status (sent), also when nothing runs.
void stop_sync(SyncHandle& handle, const SyncEventSink& sink);

// A copy of the status.
SyncStatus get_sync_status(const SyncHandle& handle);
// Whether tasks were started and not stopped since (they may have ended).
bool sync_running(const SyncHandle& handle);

// Runs `work` holding the pass lock, waiting for a running pass to end.
template <class Work>
auto with_pass_lock(SyncHandle& handle, Work work) -> decltype(work()) {
    const std::shared_ptr<async::AsyncMutex> lock = handle.pass_lock;
    auto held = co_await lock->lock();
    co_return co_await work();
}

// A batch holding a FullSync is that FullSync alone; otherwise each distinct
// command once, at its first place.
std::vector<SyncCommand> coalesce_sync_commands(std::vector<SyncCommand> batch);
// The DocumentChanged commands of a batch, each once at its first place.
std::vector<SyncCommand> document_commands(const std::vector<SyncCommand>& batch);

}  // namespace quorvane::sync::runtime
