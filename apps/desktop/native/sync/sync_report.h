#pragma once
// SyncReport: what one sync pass, or one step of it, did, before it reaches
// the sync status.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/desktop/native/sync/document_failure.h"
#include "core/server/records/people.h"
#include "core/server/records/sync_records.h"
#include "core/text/uuid.h"

namespace quorvane::sync {

using server::records::ConflictReason;
using server::records::DocKind;
using server::records::SyncConflict;

// A server copy refused because it would take the place of a local
// document that is not shared (a share the server answered with a copy of
// its own under the same id). The server goes on listing it, so every full
// pass meets it again: the status shows it once for each copy of it the
// server holds (the copy's workspace and version), not at every pass.
struct ShadowedCopy {
    DocKind kind = DocKind::project;
    text::Uuid id;
    text::Uuid workspace_id;   // of the server's copy
    std::int64_t version = 0;  // of the server's copy
    std::size_t message = 0;   // its place among the report's messages
    friend bool operator==(const ShadowedCopy&, const ShadowedCopy&) = default;
};

// What a pass went through to its end: the failures of an earlier pass
// that it covered and did not meet again are over.
struct PassCoverage {
    bool uploads = false;    // every dirty shared row was sent, or told
    bool downloads = false;  // every listed document of every workspace was gone through
    // One document brought up to date, as its kind and id.
    std::optional<std::pair<DocKind, std::string>> document;
    friend bool operator==(const PassCoverage&, const PassCoverage&) = default;
};

struct SyncReport {
    std::vector<SyncConflict> conflicts;  // in the order they were recorded
    std::vector<std::string> messages;    // failures that did not end the pass
    std::vector<ShadowedCopy> shadowed;   // of these messages, those of shadowed copies
    std::vector<DocumentFailure> failed;  // of these messages, those of documents not brought in or sent
    PassCoverage covered;
    std::uint32_t pulled = 0;             // server documents written into clean rows
    std::uint32_t uploaded = 0;           // documents the server accepted
    std::uint32_t removed = 0;            // local documents the server no longer offers, without conflict
    // The workspace list a full pass read, with the user's roles: what it
    // saw, not what it did, so it leaves the report empty.
    std::optional<std::vector<server::records::Workspace>> workspaces;

    bool empty() const {
        return conflicts.empty() && messages.empty() && pulled == 0 && uploaded == 0 && removed == 0;
    }
    friend bool operator==(const SyncReport&, const SyncReport&) = default;
};

// A message about one document: "{failure} (id {id})".
std::string document_message(std::string_view failure, std::string_view id);

// Appends the message about one document that could not be brought in or
// sent, as a failure the status keeps; its step is the download's, which
// the upload sets to its own for what it met.
void add_document_failure(SyncReport& report, DocKind kind, std::string_view id, std::string name,
                          std::string message);

// Adds `part` into `total`: counters summed, conflicts, messages, shadowed
// copies and failed documents appended, what each covered, and the
// workspace list of `part` when it has one.
void merge_sync_report(SyncReport& total, SyncReport part);

}  // namespace quorvane::sync
