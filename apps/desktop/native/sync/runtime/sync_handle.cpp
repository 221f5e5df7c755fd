#include "apps/desktop/native/sync/runtime/sync_handle.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "apps/desktop/native/sync/runtime/change_feed.h"
#include "apps/desktop/native/sync/runtime/sync_loop.h"

namespace quorvane::sync::runtime {

SyncHandle::SyncHandle(std::shared_ptr<async::Clock> c) : clock(std::move(c)) {}

std::shared_ptr<SyncHandle> new_sync_handle(std::shared_ptr<async::Clock> clock) {
    return std::make_shared<SyncHandle>(std::move(clock));
}

void start_sync_runtime(const server::session::ServerSession& session, std::shared_ptr<SyncHost> app,
                        SyncHandle& handle) {
    // No client, no stored refresh token or a credential store that cannot
    // be read: nobody is signed in.
    auto client = session.server_state_snapshot();
    if (!client) return;
    restart_sync(std::move(app), handle, std::move(client).value());
}

void restart_sync(std::shared_ptr<SyncHost> app, SyncHandle& handle, Client client) {
    SyncEventSink sink(app);
    spawn_sync_tasks(handle, std::move(client), std::move(app), std::move(sink));
}

void spawn_sync_tasks(SyncHandle& handle, Client client, std::shared_ptr<SyncHost> app, SyncEventSink sink) {
    auto [sender, receiver] = async::make_channel<SyncCommand>(kCommandRoom);
    std::uint64_t stops = 0;
    SyncStatus syncing;
    {
        std::lock_guard lock(handle.status->mutex);
        // The tasks of the previous start, aborted below, no longer report:
        // a pass of theirs that ends now (its request refused) would
        // otherwise show its failure on the new start.
        stops = ++handle.status->stops;
        handle.status->status.state = SyncState::syncing;
        handle.status->status.conflicts.clear();
        handle.status->status.last_error.reset();
        // The last error was cleared: what it showed is news again, and the
        // start's full pass finds again what is still failing.
        handle.status->memory = StatusMemory{};
        syncing = handle.status->status;
    }
    sink(StatusChanged{std::move(syncing)});
    const auto runtime = app->runtime();
    async::Task loop = async::Task::spawn(
        runtime,
        sync_runtime_loop(LoopShares{client, app, handle.status, handle.pass_lock, sink, handle.clock, stops},
                          std::move(receiver)));
    async::Task feed = async::Task::spawn(
        runtime, sync_websocket_task(FeedShares{sink, client, handle.status, handle.clock, stops}, sender));
    // A new channel has room; were it full or closed the start would be
    // dropped, and the feed's first connection asks for a full pass anyway.
    (void)sender.try_send(SyncCommand::full_sync());

    std::optional<SyncTasks> previous;
    {
        std::lock_guard lock(handle.tasks_mutex_);
        if (handle.tasks_) {
            previous.emplace(std::move(*handle.tasks_));
            handle.tasks_.reset();
        }
        handle.tasks_.emplace(SyncTasks{std::move(loop), std::move(feed), std::move(sender)});
    }
    // After the new tasks exist: an old pass may still be finishing while the
    // new loop waits for the pass lock.
    if (previous) {
        previous->loop.abort();
        previous->feed.abort();
    }
}

void stop_sync(SyncHandle& handle, const SyncEventSink& sink) {
    {
        // First, so that nothing the aborted tasks still finish (a pass whose
        // request is refused) reaches the status.
        std::lock_guard lock(handle.status->mutex);
        ++handle.status->stops;
    }
    {
        std::lock_guard lock(handle.tasks_mutex_);
        if (handle.tasks_) {
            handle.tasks_->loop.abort();
            handle.tasks_->feed.abort();
            handle.tasks_.reset();
        }
    }
    SyncStatus reset;
    {
        std::lock_guard lock(handle.status->mutex);
        handle.status->status = reset;
        handle.status->workspaces.reset();
        handle.status->memory = StatusMemory{};
        handle.status->feed_rest.reset();
    }
    sink(StatusChanged{std::move(reset)});
}

SyncStatus get_sync_status(const SyncHandle& handle) {
    std::lock_guard lock(handle.status->mutex);
    return handle.status->status;
}

bool sync_running(const SyncHandle& handle) {
    std::lock_guard lock(handle.tasks_mutex_);
    return handle.tasks_.has_value();
}

std::vector<SyncCommand> coalesce_sync_commands(std::vector<SyncCommand> batch) {
    const bool full = std::any_of(batch.begin(), batch.end(),
                                  [](const SyncCommand& c) { return c.kind == SyncCommand::Kind::FullSync; });
    if (full) return {SyncCommand::full_sync()};
    std::vector<SyncCommand> out;
    for (const SyncCommand& command : batch)
        if (std::find(out.begin(), out.end(), command) == out.end()) out.push_back(command);
    return out;
}

std::vector<SyncCommand> document_commands(const std::vector<SyncCommand>& batch) {
    std::vector<SyncCommand> documents;
    std::copy_if(batch.begin(), batch.end(), std::back_inserter(documents),
                 [](const SyncCommand& c) { return c.kind == SyncCommand::Kind::DocumentChanged; });
    return coalesce_sync_commands(std::move(documents));
}

}  // namespace quorvane::sync::runtime
