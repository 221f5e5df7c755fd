#include "apps/desktop/native/sync/sync_status.h"

#include <algorithm>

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

bool same_document(const ShadowedCopy& a, const ShadowedCopy& b) {
    return a.kind == b.kind && a.id == b.id;
}

bool same_server_copy(const ShadowedCopy& a, const ShadowedCopy& b) {
    return same_document(a, b) && a.workspace_id == b.workspace_id && a.version == b.version;
}

// The report's first message that `shown` does not pass over, as the last
// error; the copy it is about joins `shown`.
void show_first_message(SyncStatus& status, const SyncReport& report, std::vector<ShadowedCopy>& shown) {
    for (std::size_t i = 0; i < report.messages.size(); ++i) {
        const auto about = std::find_if(report.shadowed.begin(), report.shadowed.end(),
                                        [&](const ShadowedCopy& copy) { return copy.message == i; });
        if (about != report.shadowed.end()) {
            const auto same = [&](const ShadowedCopy& seen) { return same_server_copy(seen, *about); };
            if (std::any_of(shown.begin(), shown.end(), same)) continue;
            std::erase_if(shown, [&](const ShadowedCopy& seen) { return same_document(seen, *about); });
            shown.push_back(*about);
        }
        status.last_error = report.messages[i];
        return;
    }
    status.last_error.reset();
}

}  // namespace

bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now) {
    std::vector<ShadowedCopy> shown;
    return apply_sync_error(status, outcome, now, shown);
}

bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now,
                      std::vector<ShadowedCopy>& shown) {
    const SyncReport& report = outcome.report;
    if (outcome.error) {
        apply_failure(status, *outcome.error);
    } else {
        status.state = SyncState::idle;
        status.last_sync_at = now;
        show_first_message(status, report, shown);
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
