#pragma once
// SyncCommand: what the sync loop is asked to do.

#include "core/server/records/documents.h"
#include "core/text/uuid.h"

namespace quorvane::sync {

struct SyncCommand {
    enum class Kind { FullSync, Tick, DocumentChanged };

    Kind kind = Kind::FullSync;
    // DocumentChanged: which document the server reported.
    server::records::DocKind doc_kind = server::records::DocKind::project;
    text::Uuid id;

    static SyncCommand full_sync() { return {Kind::FullSync, {}, {}}; }
    static SyncCommand tick() { return {Kind::Tick, {}, {}}; }
    static SyncCommand document_changed(server::records::DocKind kind, text::Uuid id) {
        return {Kind::DocumentChanged, kind, id};
    }
    friend bool operator==(const SyncCommand&, const SyncCommand&) = default;
};

}  // namespace quorvane::sync
