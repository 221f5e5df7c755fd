/*
 * Groups the cache's row statements into units that are written together. Each function begins a
 * transaction, runs its reads and updates on the same connection and calls commit last, so a step
 * that fails returns through QV_TRY before commit is reached. mark_project_dirty and
 * restore_dirty_flags are a pair around a server call: the first returns the flags it overwrites,
 * and the second takes that list back if the call fails.
 */
#include "apps/desktop/native/sync/cache/transactions.h"

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::sync::cache {

Result<std::vector<CachedDocument>, SqliteError> cache_transaction_a(Connection& db, DocKind kind,
                                                                     const text::Uuid& id,
                                                                     const text::Uuid& workspace_id,
                                                                     std::int64_t server_version,
                                                                     std::string_view uploaded) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(mark_uploaded(db, kind, id, workspace_id, server_version, uploaded));
    QV_TRY(attach_environments(db, id, workspace_id));
    // Read after the attach and before the commit, so the caller gets the environments as this
    // transaction leaves them. share_project then uploads the dirty ones from this list.
    auto environments = QV_TRY(select_project_environment_rows(db, id));
    QV_TRY(transaction.commit());
    return environments;
}

Result<std::vector<DirtyFlag>, SqliteError> mark_project_dirty(Connection& db, const text::Uuid& project_id) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    std::vector<DirtyFlag> flags;
    // The flags must be collected before the two UPDATEs below; read afterwards, each would come
    // back dirty and nothing could be restored. A missing project row is not an error: the list
    // then holds environments only.
    const auto project = QV_TRY(select_cached_row(db, DocKind::project, project_id));
    if (project) flags.push_back({DocKind::project, project->id, project->dirty, project->doc});
    for (CachedDocument& row : QV_TRY(select_project_environment_rows(db, project_id)))
        flags.push_back({DocKind::environment, row.id, row.dirty, std::move(row.doc)});
    const std::string id = text::to_string(project_id);
    QV_TRY(db.execute("UPDATE projects SET dirty = 1 WHERE id = ?1", id));
    // Selects by project_id rather than by the ids collected above, inside the same transaction as
    // that read.
    QV_TRY(db.execute("UPDATE environments SET dirty = 1 WHERE project_id = ?1", id));
    QV_TRY(transaction.commit());
    return flags;
}

Status<SqliteError> restore_dirty_flags(Connection& db, const std::vector<DirtyFlag>& flags) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    for (const DirtyFlag& flag : flags) {
        std::string sql = "UPDATE ";
        // The table name comes from the flag's kind, and the values are bound. With a flag saved
        // as clean for text A, a row that still holds A goes back to 0, while a row edited to B
        // since then matches nothing here and stays at dirty = 1.
        sql.append(table_of(flag.kind)).append(" SET dirty = ?2 WHERE id = ?1 AND doc = ?3");
        QV_TRY(db.execute(sql, text::to_string(flag.id), static_cast<std::int64_t>(flag.dirty ? 1 : 0),
                          std::string_view(flag.doc)));
    }
    return transaction.commit();
}

Status<SqliteError> cache_transaction_b(Connection& db, const text::Uuid& project_id) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(detach_from_workspace(db, project_id));
    return transaction.commit();
}

Status<SqliteError> cache_transaction_c(Connection& db, const text::Uuid& project_id,
                                        const text::Uuid& workspace_id, std::int64_t project_version,
                                        std::string_view project_doc,
                                        const std::vector<server::records::MovedDoc>& moved_environments,
                                        const std::map<text::Uuid, CachedDocument>& local_environments) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(mark_uploaded(db, DocKind::project, project_id, workspace_id, project_version, project_doc));
    for (const server::records::MovedDoc& moved : moved_environments) {
        const auto local = local_environments.find(moved.id);
        // The answer may name environments absent from the caller's map; there is no row of theirs
        // to mark, so they are passed over.
        if (local == local_environments.end()) continue;
        const CachedDocument& row = local->second;
        std::int64_t version = moved.version;
        // With a row at version 4, an answer of 5 is the next step and is taken, while an answer
        // of 7 leaves the row at 4. A row without a server version takes the answer's number as it
        // is.
        if (row.server_version && *row.server_version + 1 != moved.version) version = *row.server_version;
        // The text passed is the one the caller read before the move was asked for, not a fresh
        // read of the row.
        QV_TRY(mark_uploaded(db, DocKind::environment, moved.id, workspace_id, version, row.doc));
    }
    return transaction.commit();
}

}  // namespace quorvane::sync::cache
