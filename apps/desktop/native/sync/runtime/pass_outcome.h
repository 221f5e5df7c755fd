#pragma once
// Applying the outcome of one sync pass to the shared status, for the sync
// loop and for the sync-now command alike: the status by its rules, then
// "sync://status" and "sync://changed" to the interface, and, when the pass
// found the server back after an outage, the change feed woken from its
// wait.

#include <cstdint>
#include <vector>

#include "apps/desktop/native/sync/runtime/shared_status.h"

namespace quorvane::sync::runtime {

enum class StatusEvent { when_changed, always };

struct AppliedOutcome {
    bool applied = false;  // false: synchronisation was stopped since the pass began
    SyncStatus status;     // the status afterwards, applied or not
};

// Nothing changes once synchronisation has been started or stopped since
// the count of both was `stops`. "sync://changed" follows when local
// documents changed, or when a full pass's workspace list (ids, names,
// roles) is not the one of the full pass applied before it. The message of
// a shadowed copy is shown once since the start, and again once the server
// holds another copy of it.
AppliedOutcome apply_pass_outcome(SharedStatus& shared, const SyncEventSink& sink, const PassOutcome& outcome,
                                  std::uint64_t stops, StatusEvent status_event = StatusEvent::when_changed);

// The workspaces as the interface shows them, in id order.
std::vector<WorkspaceRole> workspace_roles(const std::vector<server::records::Workspace>& workspaces);

// Whether a pass's outcome is worth applying: it did or met something, or
// it went through the uploads while the status keeps a failed upload, which
// is then over (no longer to be sent).
bool worth_applying(SharedStatus& shared, const PassOutcome& outcome);

// Whether a tick should make a full pass: while the server is thought
// unreachable, only a pass that asks it something can find it back.
bool passes_in_full(SharedStatus& shared);

}  // namespace quorvane::sync::runtime
