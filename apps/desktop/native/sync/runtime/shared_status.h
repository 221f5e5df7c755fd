#pragma once
// The sync status behind its mutex, shared by the handle and both tasks.
// Whoever changes it copies it under the lock and hands the copy to the
// event sink only after releasing the lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/sync_events.h"
#include "apps/desktop/native/sync/sync_status.h"
#include "core/async/wakeup.h"
#include "core/text/uuid.h"

namespace quorvane::sync::runtime {

// What the interface shows of one workspace: its name and the user's role.
struct WorkspaceRole {
    text::Uuid id;
    std::string name;
    std::string role;
    friend bool operator==(const WorkspaceRole&, const WorkspaceRole&) = default;
};

struct SharedStatus {
    std::mutex mutex;
    SyncStatus status;  // guarded by mutex
    // How many times synchronisation was started or stopped (sign-in,
    // sign-out, another server); guarded by mutex. A pass started before a
    // stop or a restart must not apply its outcome after it.
    std::uint64_t stops = 0;
    // The workspaces of the last full pass applied, by id; none before the
    // first since a stop. Guarded by mutex. A new role or membership changes
    // no document, so only this tells that the interface must reload.
    std::optional<std::vector<WorkspaceRole>> workspaces;
    // The shadowed copies shown and the failed documents kept since the
    // start; guarded by mutex.
    StatusMemory memory;
    // The change feed's wait before its next attempt, while a pass that
    // finds the server back after an outage may cut it short; guarded by
    // mutex. Without it the feed could wait out up to a minute of back-off
    // with the server long back.
    std::shared_ptr<async::Wakeup> feed_rest;
};

// Runs `change` on the locked status; sends the status to the sink when
// `change` says it changed, or always with `always_emit`. The sink is called
// with the lock released.
template <class Change>
void change_status(SharedStatus& shared, const SyncEventSink& sink, Change&& change,
                   bool always_emit = false) {
    std::optional<SyncStatus> copy;
    {
        std::lock_guard lock(shared.mutex);
        if (change(shared.status) || always_emit) copy = shared.status;
    }
    if (copy) sink(StatusChanged{std::move(*copy)});
}

// The same for a task started when the count of starts and stops was
// `stops`: after a later stop or restart the status is no longer the task's
// to change.
template <class Change>
void change_status_since(SharedStatus& shared, const SyncEventSink& sink, std::uint64_t stops,
                         Change&& change, bool always_emit = false) {
    std::optional<SyncStatus> copy;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.stops != stops) return;
        if (change(shared.status) || always_emit) copy = shared.status;
    }
    if (copy) sink(StatusChanged{std::move(*copy)});
}

}  // namespace quorvane::sync::runtime
