#pragma once
// The small records of synchronisation: a message of the change feed, read
// from one websocket text frame, and a recorded conflict, written for the
// interface in the sync status.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/server/records/documents.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

struct FeedMessage {
    std::string type;  // "changed" is the one acted on
    std::string kind;
    text::Uuid id;
    std::optional<text::Uuid> workspace_id;
    friend bool operator==(const FeedMessage&, const FeedMessage&) = default;
};

// Why a local change was kept as a conflicted copy instead of uploaded.
enum class ConflictReason { version_conflict, deleted_on_server, forbidden };

// Written only; the field order is the key order the interface receives.
struct SyncConflict {
    text::Uuid id;  // the conflict entry's own id
    DocKind kind = DocKind::project;
    text::Uuid item_id;
    std::string name;
    std::optional<text::Uuid> copy_id;  // the local conflicted copy, if one was made
    ConflictReason reason = ConflictReason::version_conflict;
    text::DateTime at;
    friend bool operator==(const SyncConflict&, const SyncConflict&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::FeedMessage> {
    using T = server::records::FeedMessage;
    static constexpr std::string_view expecting = "struct FeedMessage";
    static constexpr auto fields = std::tuple{
        json::required("type", &T::type),
        json::required("kind", &T::kind),
        json::required("id", &T::id),
        // The array form may end before it: [type, kind, id] is a notice too.
        json::optional("workspaceId", &T::workspace_id),
    };
};

template <>
struct json::UnitEnum<server::records::ConflictReason> {
    static constexpr std::string_view typescript_name = "ConflictReason";
    static constexpr std::array<std::string_view, 3> names{"versionConflict", "deletedOnServer", "forbidden"};
};

template <>
struct json::Record<server::records::SyncConflict> {
    using T = server::records::SyncConflict;
    static constexpr std::string_view expecting = "struct SyncConflict";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("kind", &T::kind),
        json::required("itemId", &T::item_id),
        json::required("name", &T::name),
        json::nullable("copyId", &T::copy_id),
        json::required("reason", &T::reason),
        json::required("at", &T::at),
    };
};

}  // namespace quorvane
