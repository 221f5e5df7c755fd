#pragma once
// The fixed statements of the sync cache over the projects, environments and
// local values tables. Each takes the open connection and returns its result
// or the database's error unchanged. Ids are bound as lower-case hyphenated
// UUID text; documents are written compact with their keys in byte order.
//
// Only these statements clear a row's dirty mark: every local write sets it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/sync/cache/cached_document.h"
#include "core/json/value.h"
#include "core/server/records/documents.h"

namespace quorvane::sync::cache {

using server::records::RemoteDoc;
using store::sqlite::Connection;

// The row with that id in the kind's table, or none.
Result<std::optional<CachedDocument>, SqliteError> select_cached_row(Connection& db, DocKind kind,
                                                                     const text::Uuid& id);
// Shared rows with changes the server has not seen. A row whose id or
// workspace is no UUID cannot be uploaded, but it must not keep every other
// row from being uploaded either: it is set apart with its failure.
struct UnreadableRow {
    std::string id;  // as stored, or empty when not even that reads
    SqliteError error;
};
struct DirtyRows {
    std::vector<CachedDocument> rows;
    std::vector<UnreadableRow> unreadable;
};
Result<DirtyRows, SqliteError> select_dirty_shared_rows(Connection& db, DocKind kind);
Result<std::vector<CachedDocument>, SqliteError> select_workspace_rows(Connection& db, DocKind kind,
                                                                       const text::Uuid& workspace_id);
Result<std::vector<CachedDocument>, SqliteError> select_project_environment_rows(
    Connection& db, const text::Uuid& project_id);
// The distinct workspaces the kind's rows are shared in.
Result<std::vector<text::Uuid>, SqliteError> cached_workspace_ids(Connection& db, DocKind kind);

// Inserts or overwrites the row with the server's copy, clean; whether a
// row was written. A row that is not shared is never written, nor an
// environment whose "projectId" names a project that is not shared in the
// document's workspace (one without "projectId" belongs to no project).
Result<bool, SqliteError> store_remote_document(Connection& db, DocKind kind, const RemoteDoc& remote);
// The same, except over a dirty row.
Result<bool, SqliteError> store_remote_document_if_clean(Connection& db, DocKind kind,
                                                         const RemoteDoc& remote);
// Whether the two stores above may take the server's copy, and if not why.
enum class RemotePlace { open, local_row, project_not_shared };
Result<RemotePlace, SqliteError> remote_document_place(Connection& db, DocKind kind, const RemoteDoc& remote);

// The row takes the upload's workspace and version, and is clean unless its
// document changed from `uploaded` meanwhile.
Status<SqliteError> mark_uploaded(Connection& db, DocKind kind, const text::Uuid& id,
                                  const text::Uuid& workspace_id, std::int64_t server_version,
                                  std::string_view uploaded);
// The project and all its environments become local only (and dirty).
Status<SqliteError> detach_from_workspace(Connection& db, const text::Uuid& project_id);
// The project's local-only environments join the workspace, never uploaded.
Status<SqliteError> attach_environments(Connection& db, const text::Uuid& project_id,
                                        const text::Uuid& workspace_id);
// The local values of one document move to another owner.
Status<SqliteError> rekey_local_values(Connection& db, DocKind kind, const text::Uuid& old_owner,
                                       const text::Uuid& new_owner);
// A shared row that was never uploaded becomes local only; whether it did.
Result<bool, SqliteError> unshare_unuploaded_row(Connection& db, DocKind kind, const text::Uuid& id);
// A new local-only, never uploaded, dirty row. An id that exists fails it.
Status<SqliteError> insert_local_copy(Connection& db, DocKind kind, const text::Uuid& id,
                                      const json::Value& document);
// In one transaction: a clean row and its local values go; whether it went.
Result<bool, SqliteError> delete_clean_document(Connection& db, DocKind kind, const text::Uuid& id);

}  // namespace quorvane::sync::cache
