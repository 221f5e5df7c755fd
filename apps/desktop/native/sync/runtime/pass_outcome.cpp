/*
 * Folds a pass's result into the shared record within one critical section, then calls the sink
 * and wakes the feed once the lock is released. A caller hands in the `stops` count its pass began
 * with, and a mismatch reduces the call to a read of the status. Each function that takes the
 * shared record locks its mutex itself, so none may be called with it held.
 */
#include "apps/desktop/native/sync/runtime/pass_outcome.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace quorvane::sync::runtime {

std::vector<WorkspaceRole> workspace_roles(const std::vector<server::records::Workspace>& workspaces) {
    std::vector<WorkspaceRole> out;
    out.reserve(workspaces.size());
    for (const auto& workspace : workspaces)
        out.push_back(WorkspaceRole{workspace.id, workspace.name, workspace.role});
    std::sort(out.begin(), out.end(),
              [](const WorkspaceRole& a, const WorkspaceRole& b) { return a.id < b.id; });
    return out;
}

AppliedOutcome apply_pass_outcome(SharedStatus& shared, const SyncEventSink& sink, const PassOutcome& outcome,
                                  std::uint64_t stops, StatusEvent status_event) {
    AppliedOutcome out;
    bool status_changed = false;
    bool reload = false;
    std::shared_ptr<async::Wakeup> feed;
    {
        std::lock_guard lock(shared.mutex);
        if (shared.stops != stops) {
            out.status = shared.status;
            return out;
        }
        const SyncStatus before = shared.status;
        reload = apply_sync_error(shared.status, outcome, text::now_utc(), shared.memory);
        if (outcome.report.workspaces) {
            std::vector<WorkspaceRole> seen = workspace_roles(*outcome.report.workspaces);
            // The first list since a stop has nothing to be compared with and asks for no reload.
            // Both lists are in id order, so a different order from the server is no change.
            if (shared.workspaces && *shared.workspaces != seen) reload = true;
            shared.workspaces = std::move(seen);
        }
        // The state from before the update decides, and moving the pointer out empties
        // `feed_rest`, so one offered wait is cut short at most once.
        if (outcome.ok() && before.state == SyncState::offline) feed = std::move(shared.feed_rest);
        status_changed = !(shared.status == before);
        out.applied = true;
        out.status = shared.status;
    }
    if (status_changed || status_event == StatusEvent::always) sink(StatusChanged{out.status});
    if (reload) sink(DocumentsChanged{});
    if (feed) feed->notify();
    return out;
}

bool worth_applying(SharedStatus& shared, const PassOutcome& outcome) {
    if (!outcome.empty()) return true;
    if (!outcome.report.covered.uploads) return false;
    std::lock_guard lock(shared.mutex);
    return std::any_of(shared.memory.failed.begin(), shared.memory.failed.end(),
                       [](const KeptFailure& kept) { return kept.step == DocumentFailure::Step::upload; });
}

bool passes_in_full(SharedStatus& shared) {
    std::lock_guard lock(shared.mutex);
    return shared.status.state == SyncState::offline;
}

}  // namespace quorvane::sync::runtime
