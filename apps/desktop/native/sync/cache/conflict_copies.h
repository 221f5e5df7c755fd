#pragma once
// Conflicted copies: local work that the server refused or overwrote, or
// that belongs to a document gone from the server, survives as a new
// local-only, dirty document named "{name} (conflicted copy {UTC time})".
// Each operation runs in one transaction: a failure leaves no copy, no moved
// local values and no deletion behind.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/sync/cache/statements.h"
#include "apps/desktop/native/sync/sync_report.h"
#include "core/text/rfc3339.h"

namespace quorvane::sync::cache {

// The top-level "name" of a document when it is JSON text; empty otherwise.
std::string document_name(std::string_view doc);

// "{name} (conflicted copy %Y-%m-%d %H:%M)", the time in UTC.
std::string conflicted_copy_name(std::string_view name, text::DateTime time);

// The document with "id" (and "name", "projectId" when given) set, as a
// value; a document that is not an object comes back unchanged. Text that is
// not JSON fails with the JSON reader's message as the database error.
Result<json::Value, SqliteError> rewrite_document_identity(std::string_view doc, const text::Uuid& new_id,
                                                           const std::optional<std::string>& name,
                                                           const std::optional<text::Uuid>& project_id);

// The local row (whatever its state) becomes a conflicted copy; then the
// server's copy takes its place (its local values stay with it), or without
// one the row goes and its local values move to the copy. No local row: the
// server's copy is stored and there is no conflict. A server copy of another
// id, or one that store_remote_document does not write (the row is not
// shared, say), changes nothing and makes no conflict.
Result<std::optional<SyncConflict>, SqliteError> keep_conflicted_copy(Connection& db, DocKind kind,
                                                                      const text::Uuid& id,
                                                                      const std::optional<RemoteDoc>& remote,
                                                                      ConflictReason reason,
                                                                      text::DateTime time);

// A project gone from the server: copies of whatever held local work (a
// dirty project takes every environment along; a clean one only its dirty
// or local-only environments), then the project, its environments and all
// their local values go. One conflict for a dirty project, one per copied
// environment of a clean one.
Result<std::vector<SyncConflict>, SqliteError> remove_gone_project(Connection& db,
                                                                   const text::Uuid& project_id,
                                                                   text::DateTime time);

}  // namespace quorvane::sync::cache
