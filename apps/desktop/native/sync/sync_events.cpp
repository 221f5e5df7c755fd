#include "apps/desktop/native/sync/sync_events.h"

#include <exception>

namespace quorvane::sync {
namespace {

struct SuitesChangedPayload {
    std::string kind;
    text::Uuid suite_id;
    text::Uuid workspace_id;
};

}  // namespace
}  // namespace quorvane::sync

namespace quorvane {

template <>
struct json::Record<sync::SuitesChangedPayload> {
    using T = sync::SuitesChangedPayload;
    static constexpr std::string_view expecting = "struct SuitesChanged";
    static constexpr auto fields = std::tuple{
        json::required("kind", &T::kind),
        json::required("suiteId", &T::suite_id),
        json::required("workspaceId", &T::workspace_id),
    };
};

}  // namespace quorvane

namespace quorvane::sync {

void emit_sync_event(SyncHost& host, const SyncEvent& event) {
    try {
        if (const auto* status = std::get_if<StatusChanged>(&event)) {
            host.emit(kStatusEvent, serialize_sync_status(status->status));
        } else if (std::holds_alternative<DocumentsChanged>(event)) {
            host.emit(kChangedEvent, "null");
        } else {
            const auto& suites = std::get<SuitesChanged>(event);
            host.emit(kSuitesChangedEvent, json::to_compact(SuitesChangedPayload{suites.kind, suites.suite_id,
                                                                                 suites.workspace_id}));
        }
    } catch (const std::exception&) {
        // An event that cannot be delivered is lost; synchronisation goes on.
    }
}

}  // namespace quorvane::sync
