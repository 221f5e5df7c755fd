#include "apps/desktop/native/sync/sync_status.h"

namespace quorvane::sync {

namespace {

void apply_failure(SyncStatus& status, const CacheError& error) {
    if (error.is_server(server::ServerErrorKind::NotLoggedIn) ||
        error.is_server(server::ServerErrorKind::SessionExpired)) {
        status.state = SyncState::logged_out;
        status.last_error.reset();
    } else if (error.is_server(server::ServerErrorKind::Offline)) {
        // The transport's own words: "server unreachable: " would only
        // repeat what the offline state says.
        status.state = SyncState::offline;
        status.last_error = error.server.text;
    } else {
        status.state = SyncState::idle;
        status.last_error = cache_error_display(error);
    }
}

}  // namespace

bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now) {
    const SyncReport& report = outcome.report;
    if (outcome.error) {
        apply_failure(status, *outcome.error);
    } else {
        status.state = SyncState::idle;
        status.last_sync_at = now;
        if (report.messages.empty())
            status.last_error.reset();
        else
            status.last_error = report.messages.front();
    }
    status.conflicts.insert(status.conflicts.end(), report.conflicts.begin(), report.conflicts.end());
    if (status.conflicts.size() > kMaxConflicts)
        status.conflicts.erase(
            status.conflicts.begin(),
            status.conflicts.begin() + static_cast<std::ptrdiff_t>(status.conflicts.size() - kMaxConflicts));
    return !report.conflicts.empty() || report.pulled + report.removed != 0;
}

bool feed_connect_error(SyncStatus& status, FeedOutcome outcome) {
    if (outcome != FeedOutcome::Unreachable) return false;
    if (status.state != SyncState::syncing && status.state != SyncState::idle) return false;
    status.state = SyncState::offline;
    status.last_error = kFeedUnreachableText;
    return true;
}

std::string serialize_sync_status(const SyncStatus& status) {
    return json::to_compact(status);
}

std::string serialize_sync_conflict(const SyncConflict& conflict) {
    return json::to_compact(conflict);
}

}  // namespace quorvane::sync
