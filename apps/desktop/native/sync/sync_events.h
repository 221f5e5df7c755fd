#pragma once
// The notifications of synchronisation for the interface, and the sink that
// sends each as one of the events "sync://status", "sync://changed" and
// "suites://changed".

#include <memory>
#include <string>
#include <variant>

#include "apps/desktop/native/sync/sync_host.h"
#include "apps/desktop/native/sync/sync_status.h"
#include "core/json/record.h"
#include "core/text/uuid.h"

namespace quorvane::sync {

inline constexpr const char* kStatusEvent = "sync://status";
inline constexpr const char* kChangedEvent = "sync://changed";
inline constexpr const char* kSuitesChangedEvent = "suites://changed";

struct StatusChanged {
    SyncStatus status;
};
// Synchronisation changed local documents or recorded a conflict: the
// interface reloads.
struct DocumentsChanged {};
// A suite or a suite run changed on the server.
struct SuitesChanged {
    std::string kind;  // as the feed named it: "suite" or "suiteRun"
    text::Uuid suite_id;
    text::Uuid workspace_id;
    friend bool operator==(const SuitesChanged&, const SuitesChanged&) = default;
};

using SyncEvent = std::variant<StatusChanged, DocumentsChanged, SuitesChanged>;

// Sends one event through the host; a refused or failed delivery is dropped.
void emit_sync_event(SyncHost& host, const SyncEvent& event);

// A shared, thread-safe callable over its own share of the host. Called from
// the sync tasks and from commands, never with the status lock held.
class SyncEventSink {
  public:
    explicit SyncEventSink(std::shared_ptr<SyncHost> host) : host_(std::move(host)) {}
    void operator()(const SyncEvent& event) const { emit_sync_event(*host_, event); }

  private:
    std::shared_ptr<SyncHost> host_;
};

}  // namespace quorvane::sync

namespace quorvane {

// The payload of "suites://changed".
template <>
struct json::Record<sync::SuitesChanged> {
    using T = sync::SuitesChanged;
    static constexpr std::string_view expecting = "struct SuitesChanged";
    static constexpr auto fields = std::tuple{
        json::required("kind", &T::kind),
        json::required("suiteId", &T::suite_id),
        json::required("workspaceId", &T::workspace_id),
    };
};

}  // namespace quorvane
