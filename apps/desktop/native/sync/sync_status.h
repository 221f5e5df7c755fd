#pragma once
// SyncStatus: what the sync engine tells the interface about itself, and the
// rules by which the outcome of a pass and the end of a change-feed
// connection attempt change it. The functions here work on a status the
// caller has locked and say whether it changed; the caller copies it under
// the lock and hands the copy to the event sink after releasing it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/sync_report.h"
#include "core/base/result.h"
#include "core/json/record.h"
#include "core/text/rfc3339.h"

namespace quorvane::sync {

enum class SyncState { logged_out, offline, syncing, idle };

// The interface shows no more than this many conflicts; the oldest go first.
inline constexpr std::size_t kMaxConflicts = 50;

struct SyncStatus {
    SyncState state = SyncState::logged_out;
    std::optional<text::DateTime> last_sync_at;  // the last successful pass since start or stop
    std::vector<SyncConflict> conflicts;         // oldest first
    std::optional<std::string> last_error;       // of the last outcome applied
    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
};

// The outcome of one sync pass: what it did, and the failure that ended it,
// if one did. A pass that fails half way has still made its uploads,
// conflicted copies and removals, and they are reported with the failure.
struct PassOutcome {
    SyncReport report;
    std::optional<CacheError> error;

    PassOutcome() = default;
    PassOutcome(SyncReport done) : report(std::move(done)) {}
    PassOutcome(SyncReport done, CacheError failure) : report(std::move(done)), error(std::move(failure)) {}
    static PassOutcome failed(CacheError failure) { return PassOutcome(SyncReport{}, std::move(failure)); }

    bool ok() const { return !error; }
    // A pass that found nothing to do.
    bool empty() const { return ok() && report.empty(); }
};

// How one connection attempt of the change feed ended.
enum class FeedOutcome {
    Ended,           // the open connection was closed or its stream ended
    NoFeedEndpoint,  // the handshake was answered 404
    Unreachable,     // the token refresh was Offline, or name, TCP, TLS or the socket failed before the feed
                     // opened
    Failed,          // any other failure before the feed opened
    Broken,          // reading from the open connection failed
    LoopGone,        // the sync loop no longer takes commands
};

inline constexpr const char* kFeedUnreachableText = "change feed: could not connect";

// A document's failure that the status goes on showing after its pass, until
// a later pass is over with that document: it was brought in or sent, is no
// longer listed, or is no longer to be sent. A success elsewhere meanwhile
// (another document's change brought in) is no reason to say "Synced".
struct KeptFailure {
    DocumentFailure::Step step = DocumentFailure::Step::download;
    DocKind kind = DocKind::project;
    std::string id;
    std::string name;
    std::string message;
    friend bool operator==(const KeptFailure&, const KeptFailure&) = default;
};

// What the status remembers from one outcome to the next besides the record,
// since synchronisation was started.
struct StatusMemory {
    // The shadowed copies the status has shown, one per document. Every full
    // pass meets them again, and shown at every pass they would never let the
    // last error clear.
    std::vector<ShadowedCopy> shown_shadowed;
    std::vector<KeptFailure> failed;  // in the order they were first met
};

// The last error shows at most this many problems by their words; the rest
// are counted.
inline constexpr std::size_t kNamedProblems = 10;

// Applies a pass outcome taken at `now`. True when it changed local
// documents: a conflict was recorded, or something was pulled or removed.
// The documents the pass failed join `memory.failed` (named as an earlier
// failure of the same document named it, when the pass knew no name), and
// the failures it covered and did not meet again leave it, also when the
// pass failed later. A failure sets the state and the last error by its
// kind and keeps the last sync time; the conflicts of what the pass did
// before it are added all the same. Otherwise the last error tells the
// problems: every kept failure, then the report's other messages, passing
// over those of the shadowed copies the status showed before: the one
// problem's words, or "{n} documents could not be synced: {first}; …"
// with at most kNamedProblems named and "and {k} more". A shadowed copy
// named there joins `memory.shown_shadowed` in place of any earlier copy of
// the same document.
bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now,
                      StatusMemory& memory);
// The same with nothing remembered from before.
bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now);

// Applies the end of one feed connection attempt; true when the status changed.
bool feed_connect_error(SyncStatus& status, FeedOutcome outcome);

// The status as the interface reads it, compact: {"state","lastSyncAt","conflicts","lastError"}.
std::string serialize_sync_status(const SyncStatus& status);
std::string serialize_sync_conflict(const SyncConflict& conflict);

}  // namespace quorvane::sync

namespace quorvane {

template <>
struct json::UnitEnum<sync::SyncState> {
    static constexpr std::string_view typescript_name = "SyncState";
    static constexpr std::array<std::string_view, 4> names{"loggedOut", "offline", "syncing", "idle"};
};

template <>
struct json::Record<sync::SyncStatus> {
    using T = sync::SyncStatus;
    static constexpr std::string_view expecting = "struct SyncStatus";
    static constexpr auto fields = std::tuple{
        json::required("state", &T::state),
        json::nullable("lastSyncAt", &T::last_sync_at),
        json::required("conflicts", &T::conflicts),
        json::nullable("lastError", &T::last_error),
    };
};

}  // namespace quorvane
