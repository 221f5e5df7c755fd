/*
 * Runs each cache operation as a lambda passed to `locked`, which supplies the connection while
 * the mutex is held. The `db_` functions add little beyond a fixed reason or the current time,
 * while the `with_app_state_db` group calls them, turns their errors into `CacheError` and, in two
 * cases, updates a `SyncReport`. Rows handed back are snapshots: another caller may change the
 * database once the mutex is released. Later writes therefore test the stored row again in their
 * SQL instead of relying on the snapshot.
 */
#include "apps/desktop/native/sync/cache/locked_cache.h"

namespace quorvane::sync::cache {
Db<std::optional<CachedDocument>> db_select_cached_row(SyncHost& host, DocKind kind, const text::Uuid& id) {
    return locked(host, [&](Connection& db) { return select_cached_row(db, kind, id); });
}

Db<DirtyRows> db_select_dirty_shared_rows(SyncHost& host, DocKind kind) {
    return locked(host, [&](Connection& db) { return select_dirty_shared_rows(db, kind); });
}

Db<std::vector<CachedDocument>> db_select_workspace_rows(SyncHost& host, DocKind kind,
                                                         const text::Uuid& workspace_id) {
    return locked(host, [&](Connection& db) { return select_workspace_rows(db, kind, workspace_id); });
}

Db<std::vector<text::Uuid>> db_cached_workspace_ids(SyncHost& host, DocKind kind) {
    return locked(host, [&](Connection& db) { return cached_workspace_ids(db, kind); });
}

// False means nothing was written: the stored row is dirty or local only, or the environment names
// a project that is not shared in the remote's workspace. `db_remote_document_place` tells the
// last two cases apart.
Db<bool> db_store_remote_if_clean(SyncHost& host, DocKind kind, const RemoteDoc& remote) {
    return locked(host, [&](Connection& db) { return store_remote_document_if_clean(db, kind, remote); });
}

// Only reads, and the answer describes the moment of the call. A store that follows takes the
// mutex anew and applies the same conditions in its own statement.
Db<RemotePlace> db_remote_document_place(SyncHost& host, DocKind kind, const RemoteDoc& remote) {
    return locked(host, [&](Connection& db) { return remote_document_place(db, kind, remote); });
}

// `row` must be the snapshot whose text was sent. If the user changed the stored text from A to B
// during the upload, comparing it with `row.doc` (A) keeps the row dirty, so B is still due for
// upload.
Db<Unit> db_mark_uploaded(SyncHost& host, DocKind kind, const CachedDocument& row,
                          const text::Uuid& workspace_id, std::int64_t server_version) {
    return locked(host, [&](Connection& db) {
        return mark_uploaded(db, kind, row.id, workspace_id, server_version, row.doc);
    });
}

// Only `row.id` is used. Whether the row was ever uploaded is read from the database at this
// moment, not from the snapshot's version.
Db<bool> db_unshare_unuploaded_row(SyncHost& host, DocKind kind, const CachedDocument& row) {
    return locked(host, [&](Connection& db) { return unshare_unuploaded_row(db, kind, row.id); });
}

Db<bool> db_delete_clean_document(SyncHost& host, DocKind kind, const text::Uuid& id) {
    return locked(host, [&](Connection& db) { return delete_clean_document(db, kind, id); });
}

Db<ProjectWithEnvironments> db_select_project_with_environments(SyncHost& host,
                                                                const text::Uuid& project_id) {
    // The return type is spelled out because the body can leave through `QV_TRY` with an error as
    // well as with `out`. Sharing one hold keeps the project and its environments consistent with
    // each other; two separate calls could see a move or an unshare in between.
    return locked(host, [&](Connection& db) -> Db<ProjectWithEnvironments> {
        ProjectWithEnvironments out;
        out.project = QV_TRY(select_cached_row(db, DocKind::project, project_id));
        out.environments = QV_TRY(select_project_environment_rows(db, project_id));
        return out;
    });
}

Db<std::optional<SyncConflict>> db_keep_conflicted_copy(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                        const RemoteDoc& remote, ConflictReason reason) {
    return locked(host, [&](Connection& db) {
        return keep_conflicted_copy(db, kind, id, remote, reason, text::now_utc());
    });
}

Db<std::optional<SyncConflict>> db_keep_version_conflict_copy(SyncHost& host, DocKind kind,
                                                              const text::Uuid& id, const RemoteDoc& remote) {
    return db_keep_conflicted_copy(host, kind, id, remote, ConflictReason::version_conflict);
}

Db<std::optional<SyncConflict>> db_keep_deleted_copy(SyncHost& host, DocKind kind, const text::Uuid& id) {
    return locked(host, [&](Connection& db) {
        // Passing no server copy selects the branch where the row goes and its local values move
        // to the conflicted copy.
        return keep_conflicted_copy(db, kind, id, std::nullopt, ConflictReason::deleted_on_server,
                                    text::now_utc());
    });
}

Db<std::vector<SyncConflict>> db_remove_gone_project(SyncHost& host, const text::Uuid& project_id) {
    return locked(host, [&](Connection& db) { return remove_gone_project(db, project_id, text::now_utc()); });
}

Db<std::vector<CachedDocument>> db_cache_transaction_a(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                       const text::Uuid& workspace_id,
                                                       std::int64_t server_version,
                                                       std::string_view uploaded) {
    return locked(host, [&](Connection& db) {
        return cache_transaction_a(db, kind, id, workspace_id, server_version, uploaded);
    });
}

Db<std::vector<DirtyFlag>> db_mark_project_dirty(SyncHost& host, const text::Uuid& project_id) {
    return locked(host, [&](Connection& db) { return mark_project_dirty(db, project_id); });
}

// Takes the same list type that `db_mark_project_dirty` returns. The two calls hold the mutex
// separately, so other cache work can run between marking and restoring.
Db<Unit> db_restore_dirty_flags(SyncHost& host, const std::vector<DirtyFlag>& flags) {
    return locked(host, [&](Connection& db) { return restore_dirty_flags(db, flags); });
}

Db<Unit> db_cache_transaction_b(SyncHost& host, const text::Uuid& project_id) {
    return locked(host, [&](Connection& db) { return cache_transaction_b(db, project_id); });
}

Db<Unit> db_cache_transaction_c(SyncHost& host, const text::Uuid& project_id, const text::Uuid& workspace_id,
                                std::int64_t project_version, std::string_view project_doc,
                                const std::vector<server::records::MovedDoc>& moved_environments,
                                const std::map<text::Uuid, CachedDocument>& local_environments) {
    return locked(host, [&](Connection& db) {
        return cache_transaction_c(db, project_id, workspace_id, project_version, project_doc,
                                   moved_environments, local_environments);
    });
}

// `reason` matters only when there is a server copy; without one, the removal path picks its own.
// An empty conflict is a success that leaves the report as it was, for example when there was no
// local row.
Status<CacheError> with_app_state_db(SyncHost& host, DocKind kind, const text::Uuid& id,
                                     const std::optional<RemoteDoc>& remote, ConflictReason reason,
                                     SyncReport& report) {
    if (!remote) return with_app_state_db_b(host, kind, id, report);
    auto conflict = QV_TRY(as_cache_error(db_keep_conflicted_copy(host, kind, id, *remote, reason)));
    if (conflict) report.conflicts.push_back(std::move(*conflict));
    return Unit{};
}

Status<CacheError> with_app_state_db_b(SyncHost& host, DocKind kind, const text::Uuid& id,
                                       SyncReport& report) {
    // Deletion is tried first because its SQL removes the row only if it is clean. False means the
    // row is dirty or absent, and `db_keep_deleted_copy` then deals with whatever row it finds
    // under a second hold of the mutex. `removed` grows only on the first path, so one environment
    // is never counted both as removed and as a conflict.
    if (kind == DocKind::environment) {
        if (QV_TRY(as_cache_error(db_delete_clean_document(host, kind, id)))) {
            ++report.removed;
            return Unit{};
        }
        auto conflict = QV_TRY(as_cache_error(db_keep_deleted_copy(host, kind, id)));
        if (conflict) report.conflicts.push_back(std::move(*conflict));
        return Unit{};
    }
    auto conflicts = QV_TRY(as_cache_error(db_remove_gone_project(host, id)));
    // The conflict list alone decides the count. A clean project with two dirty environments adds
    // two conflicts and leaves `removed` unchanged; one with no local work adds no conflict and
    // raises it by one.
    if (conflicts.empty()) ++report.removed;
    report.conflicts.insert(report.conflicts.end(), conflicts.begin(), conflicts.end());
    return Unit{};
}

Result<SharedProject, CacheError> with_app_state_db_c(SyncHost& host, const text::Uuid& project_id) {
    auto rows = QV_TRY(as_cache_error(db_select_project_with_environments(host, project_id)));
    // This test has to precede the workspace test, which dereferences the project. Environments
    // were already read by then and are dropped on either failure.
    if (!rows.project) return fail(CacheError::of(CacheError::Kind::NotFound));
    if (!rows.project->workspace_id) return fail(CacheError::of(CacheError::Kind::NotShared));
    return SharedProject{std::move(*rows.project), std::move(rows.environments)};
}

// Unlike `with_app_state_db`, this hands the conflict back and touches no report, so recording it
// is left to the caller.
Result<std::optional<SyncConflict>, CacheError> with_app_state_db_d(SyncHost& host, DocKind kind,
                                                                    const text::Uuid& id,
                                                                    const RemoteDoc& remote) {
    return as_cache_error(db_keep_version_conflict_copy(host, kind, id, remote));
}

Status<CacheError> with_app_state_db_e(SyncHost& host, const text::Uuid& project_id,
                                       const text::Uuid& workspace_id, std::int64_t project_version,
                                       std::string_view project_doc,
                                       const std::vector<server::records::MovedDoc>& moved_environments,
                                       const std::map<text::Uuid, CachedDocument>& local_environments) {
    return as_cache_error(db_cache_transaction_c(host, project_id, workspace_id, project_version, project_doc,
                                                 moved_environments, local_environments));
}

// False is not an error: the row is gone or already has a server version, and it was left as it
// was.
Result<bool, CacheError> with_app_state_db_f(SyncHost& host, DocKind kind, const CachedDocument& row) {
    return as_cache_error(db_unshare_unuploaded_row(host, kind, row));
}

Status<CacheError> with_app_state_db_g(SyncHost& host, DocKind kind, const CachedDocument& row,
                                       const text::Uuid& workspace_id, std::int64_t server_version) {
    return as_cache_error(db_mark_uploaded(host, kind, row, workspace_id, server_version));
}

}  // namespace quorvane::sync::cache
