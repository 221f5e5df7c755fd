#pragma once
// The sync cache as the asynchronous code reaches it: each function takes the
// database mutex through the host, runs exactly one operation or transaction
// of statements.h, conflict_copies.h or transactions.h, and releases it
// before returning, so no lock is ever held across a wait. Times stamped on
// conflicts and copy names are taken once the mutex is held.
//
// The db_ forms return the database's error unchanged; the with_app_state_db
// entry points return it as CacheError Sqlite and record into a report.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/desktop/native/sync/cache/conflict_copies.h"
#include "apps/desktop/native/sync/cache/transactions.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/sync_host.h"

namespace quorvane::sync::cache {

template <class T>
using Db = Result<T, SqliteError>;

Db<std::optional<CachedDocument>> db_select_cached_row(SyncHost& host, DocKind kind, const text::Uuid& id);
Db<DirtyRows> db_select_dirty_shared_rows(SyncHost& host, DocKind kind);
Db<std::vector<CachedDocument>> db_select_workspace_rows(SyncHost& host, DocKind kind,
                                                         const text::Uuid& workspace_id);
Db<std::vector<text::Uuid>> db_cached_workspace_ids(SyncHost& host, DocKind kind);
Db<bool> db_store_remote_if_clean(SyncHost& host, DocKind kind, const RemoteDoc& remote);
Db<RemotePlace> db_remote_document_place(SyncHost& host, DocKind kind, const RemoteDoc& remote);
// mark_uploaded of the row's id with the row's own text as the uploaded one.
Db<Unit> db_mark_uploaded(SyncHost& host, DocKind kind, const CachedDocument& row,
                          const text::Uuid& workspace_id, std::int64_t server_version);
Db<bool> db_unshare_unuploaded_row(SyncHost& host, DocKind kind, const CachedDocument& row);
Db<bool> db_delete_clean_document(SyncHost& host, DocKind kind, const text::Uuid& id);

struct ProjectWithEnvironments {
    std::optional<CachedDocument> project;
    std::vector<CachedDocument> environments;
};
// Both reads under one hold of the mutex; the environments are read also
// when the project row is absent.
Db<ProjectWithEnvironments> db_select_project_with_environments(SyncHost& host, const text::Uuid& project_id);

Db<std::optional<SyncConflict>> db_keep_conflicted_copy(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                        const RemoteDoc& remote, ConflictReason reason);
Db<std::optional<SyncConflict>> db_keep_version_conflict_copy(SyncHost& host, DocKind kind,
                                                              const text::Uuid& id, const RemoteDoc& remote);
Db<std::optional<SyncConflict>> db_keep_deleted_copy(SyncHost& host, DocKind kind, const text::Uuid& id);
Db<std::vector<SyncConflict>> db_remove_gone_project(SyncHost& host, const text::Uuid& project_id);

// Shares a project: cache_transaction_a under the mutex.
Db<std::vector<CachedDocument>> db_cache_transaction_a(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                       const text::Uuid& workspace_id,
                                                       std::int64_t server_version,
                                                       std::string_view uploaded);
Db<std::vector<DirtyFlag>> db_mark_project_dirty(SyncHost& host, const text::Uuid& project_id);
Db<Unit> db_restore_dirty_flags(SyncHost& host, const std::vector<DirtyFlag>& flags);
// Makes a shared project local only again: cache_transaction_b under the mutex.
Db<Unit> db_cache_transaction_b(SyncHost& host, const text::Uuid& project_id);
// Moves a shared project to another workspace: cache_transaction_c under the mutex.
Db<Unit> db_cache_transaction_c(SyncHost& host, const text::Uuid& project_id, const text::Uuid& workspace_id,
                                std::int64_t project_version, std::string_view project_doc,
                                const std::vector<server::records::MovedDoc>& moved_environments,
                                const std::map<text::Uuid, CachedDocument>& local_environments);

// Records what became of one document after a failed upload or pull: with a
// server copy, a conflicted copy of the local row (its conflict appended);
// without one, the document is gone from the server (with_app_state_db_b).
Status<CacheError> with_app_state_db(SyncHost& host, DocKind kind, const text::Uuid& id,
                                     const std::optional<RemoteDoc>& remote, ConflictReason reason,
                                     SyncReport& report);

// Removes a document the server no longer offers, recording what became of it.
// A clean environment is deleted and counted in `removed`, a dirty one becomes a conflicted copy; a
// project goes through remove_gone_project, counted in `removed` when no
// conflict came of it. Nothing is added to the report on failure.
Status<CacheError> with_app_state_db_b(SyncHost& host, DocKind kind, const text::Uuid& id,
                                       SyncReport& report);

// A shared project loaded for moving: NotFound without a row, NotShared
// without a workspace.
struct SharedProject {
    CachedDocument project;
    std::vector<CachedDocument> environments;
};
// Loads a shared project and its environments for moving or unsharing.
Result<SharedProject, CacheError> with_app_state_db_c(SyncHost& host, const text::Uuid& project_id);

// Keeps the local row of a version conflict as a copy: db_keep_version_conflict_copy, failing as Sqlite.
Result<std::optional<SyncConflict>, CacheError> with_app_state_db_d(SyncHost& host, DocKind kind,
                                                                    const text::Uuid& id,
                                                                    const RemoteDoc& remote);
// Moves a shared project to another workspace: db_cache_transaction_c, failing as Sqlite.
Status<CacheError> with_app_state_db_e(SyncHost& host, const text::Uuid& project_id,
                                       const text::Uuid& workspace_id, std::int64_t project_version,
                                       std::string_view project_doc,
                                       const std::vector<server::records::MovedDoc>& moved_environments,
                                       const std::map<text::Uuid, CachedDocument>& local_environments);
// Makes a never-uploaded shared row local only: db_unshare_unuploaded_row, failing as Sqlite.
Result<bool, CacheError> with_app_state_db_f(SyncHost& host, DocKind kind, const CachedDocument& row);
// Marks a row uploaded into its workspace: db_mark_uploaded, failing as Sqlite.
Status<CacheError> with_app_state_db_g(SyncHost& host, DocKind kind, const CachedDocument& row,
                                       const text::Uuid& workspace_id, std::int64_t server_version);

// A database failure as the cache error the sync engine reports.
template <class T>
Result<T, CacheError> as_cache_error(Db<T> result) {
    if (!result.ok()) return fail(CacheError::from_sqlite(result.error()));
    return std::move(result).value();
}

}  // namespace quorvane::sync::cache
