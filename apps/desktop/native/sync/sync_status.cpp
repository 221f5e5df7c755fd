/*
 * Turns what a sync pass did, or the error that ended it, into the status record. The pass's
 * failures are first merged into the caller's memory; then an ending error sets state and text by
 * its kind, or, without one, the last error is composed from the kept failures and the report's
 * other messages. Conflicts are appended last and cut to the cap. The composing step leaves out
 * messages the merge has taken in, so the two cannot change places.
 */
#include "apps/desktop/native/sync/sync_status.h"

#include <algorithm>

namespace quorvane::sync {

namespace {

void apply_failure(SyncStatus& status, const CacheError& error) {
    if (error.is_server(server::ServerErrorKind::NotLoggedIn) ||
        error.is_server(server::ServerErrorKind::SessionExpired)) {
        status.state = SyncState::logged_out;
        // The logged-out state goes without a text, so one left by an earlier outcome has to be
        // cleared here.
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

// The message index takes no part: it is a place in one report, and the same copy may sit
// elsewhere in the next, so the defaulted == could take it for a new one.
bool same_server_copy(const ShadowedCopy& a, const ShadowedCopy& b) {
    return same_document(a, b) && a.workspace_id == b.workspace_id && a.version == b.version;
}

// The step belongs to the identity, so a document can have a failed download and a failed upload
// kept side by side; name and wording may differ between meetings.
bool same_failure(const KeptFailure& a, const KeptFailure& b) {
    return a.step == b.step && a.kind == b.kind && a.id == b.id;
}

// Whether the pass went through everything that could have met `kept` again.
bool covers(const PassCoverage& covered, const KeptFailure& kept) {
    // Bringing a document in says nothing about sending it: a pass that covered just project B
    // ends B's download failure but leaves its upload failure standing.
    if (kept.step == DocumentFailure::Step::upload) return covered.uploads;
    return covered.downloads ||
           (covered.document && covered.document->first == kept.kind && covered.document->second == kept.id);
}

void keep_failures(std::vector<KeptFailure>& kept, const SyncReport& report) {
    std::vector<KeptFailure> met;
    for (const DocumentFailure& failure : report.failed) {
        KeptFailure fresh{failure.step, failure.kind, failure.id, failure.name,
                          report.messages[failure.message]};
        if (fresh.name.empty()) {
            // A change notice names no document: the listing did, before.
            const auto named = std::find_if(kept.begin(), kept.end(), [&](const KeptFailure& k) {
                // The step is not compared, so a name learnt from a failed upload also serves a
                // failed download. The lookup has to come before the erasing below, which may drop
                // the entry that holds the name.
                return k.kind == fresh.kind && k.id == fresh.id && !k.name.empty();
            });
            if (named != kept.end()) {
                fresh.name = named->name;
                fresh.message = with_document_name(fresh.kind, fresh.name, std::move(fresh.message));
            }
        }
        met.push_back(std::move(fresh));
    }
    std::erase_if(kept, [&](const KeptFailure& k) {
        return covers(report.covered, k) &&
               std::none_of(met.begin(), met.end(), [&](const KeptFailure& m) { return same_failure(m, k); });
    });
    // Met again: in its place, so that the problems keep their order. A new
    // one goes after those of its kind, projects before environments, as a
    // full pass meets them: a change notice's pass about an environment may
    // come before the pass that lists the projects.
    for (KeptFailure& fresh : met) {
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&](const KeptFailure& k) { return same_failure(k, fresh); });
        if (same != kept.end()) {
            *same = std::move(fresh);
            continue;
        }
        // Finds the first entry of a later kind, or the end: with one environment kept, a failed
        // project goes in before it.
        const auto later =
            std::find_if(kept.begin(), kept.end(), [&](const KeptFailure& k) { return k.kind > fresh.kind; });
        kept.insert(later, std::move(fresh));
    }
}

struct Problem {
    std::string text;
    // Points into the report's own list, so a Problem must not outlive its report.
    const ShadowedCopy* shadowed = nullptr;
};

// The kept failures, one a document (the upload's pull and the listing's
// may both fail it), then the report's other messages but those of shadowed
// copies shown before.
std::vector<Problem> problems_of(const SyncReport& report, const StatusMemory& memory) {
    std::vector<Problem> out;
    for (auto kept = memory.failed.begin(); kept != memory.failed.end(); ++kept) {
        const auto same_document = [&](const KeptFailure& k) {
            return k.kind == kept->kind && k.id == kept->id;
        };
        // Of a document's kept download and upload failures, the one earlier in the list speaks
        // for both.
        if (std::none_of(memory.failed.begin(), kept, same_document)) out.push_back(Problem{kept->message});
    }
    for (std::size_t i = 0; i < report.messages.size(); ++i) {
        // These messages were told from the memory above; this rests on keep_failures having run
        // on the same report.
        if (std::any_of(report.failed.begin(), report.failed.end(),
                        [&](const DocumentFailure& failure) { return failure.message == i; }))
            continue;
        const auto about = std::find_if(report.shadowed.begin(), report.shadowed.end(),
                                        [&](const ShadowedCopy& copy) { return copy.message == i; });
        if (about != report.shadowed.end()) {
            const auto same = [&](const ShadowedCopy& seen) { return same_server_copy(seen, *about); };
            if (std::any_of(memory.shown_shadowed.begin(), memory.shown_shadowed.end(), same)) continue;
            out.push_back(Problem{report.messages[i], &*about});
            continue;
        }
        out.push_back(Problem{report.messages[i]});
    }
    return out;
}

// The problems in words, the shadowed copies named there joining those shown.
std::optional<std::string> tell_problems(const std::vector<Problem>& problems,
                                         std::vector<ShadowedCopy>& shown) {
    if (problems.empty()) return std::nullopt;
    const std::size_t named = std::min(problems.size(), kNamedProblems);
    for (std::size_t i = 0; i < named; ++i) {
        // Copies that are merely counted in "and more" are not marked as shown, so a later pass
        // can still name them.
        const ShadowedCopy* copy = problems[i].shadowed;
        if (!copy) continue;
        std::erase_if(shown, [&](const ShadowedCopy& seen) { return same_document(seen, *copy); });
        shown.push_back(*copy);
    }
    if (problems.size() == 1) return problems[0].text;
    std::string out = std::to_string(problems.size()) + " documents could not be synced: ";
    for (std::size_t i = 0; i < named; ++i)
        out.append(i == 0 ? "" : "; ").append(problems[i].text);
    if (problems.size() > named)
        out.append("; and ").append(std::to_string(problems.size() - named)).append(" more");
    return out;
}

}  // namespace

bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now) {
    StatusMemory memory;
    return apply_sync_error(status, outcome, now, memory);
}

bool apply_sync_error(SyncStatus& status, const PassOutcome& outcome, text::DateTime now,
                      StatusMemory& memory) {
    const SyncReport& report = outcome.report;
    // Done before the error is looked at, so that failures met by a pass that broke off later are
    // still told by the next one that ends well.
    keep_failures(memory.failed, report);
    if (outcome.error) {
        apply_failure(status, *outcome.error);
    } else {
        status.state = SyncState::idle;
        status.last_sync_at = now;
        status.last_error = tell_problems(problems_of(report, memory), memory.shown_shadowed);
    }
    status.conflicts.insert(status.conflicts.end(), report.conflicts.begin(), report.conflicts.end());
    if (status.conflicts.size() > kMaxConflicts)
        status.conflicts.erase(
            status.conflicts.begin(),
            status.conflicts.begin() + static_cast<std::ptrdiff_t>(status.conflicts.size() - kMaxConflicts));
    // Uploads are left out: a pass that did nothing but send three documents returns false.
    return !report.conflicts.empty() || report.pulled + report.removed != 0;
}

bool feed_connect_error(SyncStatus& status, FeedOutcome outcome) {
    if (outcome != FeedOutcome::Unreachable) return false;
    // An offline status keeps the text it already has, which may say more than the feed's.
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
