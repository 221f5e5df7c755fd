/*
 * Turns each kind of SyncEvent into a named host event with a JSON payload; a standard exception
 * on the way ends here and does not reach the caller.
 */
#include "apps/desktop/native/sync/sync_events.h"

#include <exception>

namespace quorvane::sync {

void emit_sync_event(SyncHost& host, const SyncEvent& event) {
    try {
        if (const auto* status = std::get_if<StatusChanged>(&event)) {
            host.emit(kStatusEvent, serialize_sync_status(status->status));
        } else if (std::holds_alternative<DocumentsChanged>(event)) {
            host.emit(kChangedEvent, "null");
        } else {
            // An alternative added to SyncEvent without its own branch would throw here and be
            // dropped silently below.
            const auto& suites = std::get<SuitesChanged>(event);
            host.emit(kSuitesChangedEvent, json::to_compact(suites));
        }
    } catch (const std::exception&) {
        // An event that cannot be delivered is lost; synchronisation goes on.
    }
}

}  // namespace quorvane::sync
