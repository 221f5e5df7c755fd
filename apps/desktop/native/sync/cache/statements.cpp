/*
 * Builds and runs the SQL that reads and changes cached projects and environments, with one table
 * per kind and shared statement text that `kind_sql` adapts. Three columns carry a row's state: a
 * null `workspace_id` means local only, a null `server_version` means no upload is recorded, and
 * `dirty` = 1 marks local work to keep. Server copies enter through `run_upsert`, uploads are
 * confirmed by `mark_uploaded`, and the remaining updates move rows between those states. Only
 * `delete_clean_document` opens a transaction itself; callers that combine other functions must
 * provide one.
 */
#include "apps/desktop/native/sync/cache/statements.h"

#include <string>

#include "apps/desktop/native/store/sqlite/transaction.h"
#include "core/json/writer.h"

namespace quorvane::sync::cache {
namespace {

// The pieces of SQL that an environment's project column adds; a project
// has none. All fixed text of ours: nothing from a document or a caller.
struct KindSql {
    // The three `extra_` pieces start with a comma so that they can follow the last fixed column,
    // value or assignment; for a project they are empty and the statement stays valid.
    std::string_view extra_column;
    // Reads the document from ?2, so every statement that uses this piece must bind the document
    // text there.
    std::string_view extra_value;
    // Refers to `excluded`, which exists only inside an upsert's DO UPDATE.
    std::string_view extra_assignment;
    // Whether a server document (?2, in workspace ?3) may be stored: an
    // environment only under no project or under one shared in its
    // workspace, or a private project would show what the server put there.
    std::string_view remote_allowed;
};

// A project's condition is the constant 1, so it always passes. For an environment, a missing or
// null `projectId` extracts as SQL NULL and passes the first test. The text contains a bare OR, so
// a statement that joins it to another condition with AND must put it in parentheses.
KindSql kind_sql(DocKind kind) {
    if (kind == DocKind::project) return {"", "", "", "1"};
    return {", project_id", ", json_extract(?2, '$.projectId')", ", project_id = excluded.project_id",
            "json_extract(?2, '$.projectId') IS NULL OR EXISTS (SELECT 1 FROM projects "
            "WHERE projects.id = json_extract(?2, '$.projectId') AND projects.workspace_id = ?3)"};
}

// `where` is SQL text with placeholders, so values must be bound and never spliced in. An empty
// one selects the whole table.
std::string select_from(DocKind kind, std::string_view where) {
    std::string sql = "SELECT ";
    sql.append(kCachedColumns).append(" FROM ").append(table_of(kind));
    if (!where.empty()) sql.append(" WHERE ").append(where);
    return sql;
}

Result<std::vector<CachedDocument>, SqliteError> select_rows(Connection& db, const std::string& sql,
                                                             const std::optional<std::string>& param) {
    auto statement = QV_TRY(db.prepare(sql));
    if (param) QV_TRY(statement.bind(1, *param));
    return collect_cached_documents(statement);
}

// The server's copy over the row of its id, clean. A row that is not shared
// is never written: it is the user's own, whatever the server says.
std::string upsert_sql(DocKind kind, bool only_clean) {
    const KindSql extra = kind_sql(kind);
    const std::string_view table = table_of(kind);
    // INSERT ... SELECT is used instead of VALUES because it can carry a WHERE, which lets
    // `remote_allowed` stop the insert and the update alike. That WHERE also keeps SQLite from
    // reading ON CONFLICT as part of a join. The WHERE at the end applies only when the id already
    // exists; a new id is simply inserted.
    std::string sql = "INSERT INTO ";
    sql.append(table)
        .append(" (id, doc, workspace_id, server_version, dirty")
        .append(extra.extra_column)
        .append(") SELECT ?1, ?2, ?3, ?4, 0")
        .append(extra.extra_value)
        .append(" WHERE ")
        .append(extra.remote_allowed)
        .append(
            " ON CONFLICT(id) DO UPDATE SET doc = excluded.doc, workspace_id = excluded.workspace_id, "
            "server_version = excluded.server_version, dirty = 0")
        .append(extra.extra_assignment)
        .append(" WHERE ")
        .append(table)
        .append(".workspace_id IS NOT NULL");
    // The table name refers to the stored row, not the incoming one, whose `dirty` is always 0.
    // With a stored `dirty` of 1 the update is skipped and the local edit stays.
    if (only_clean) sql.append(" AND ").append(table).append(".dirty = 0");
    return sql;
}

Result<bool, SqliteError> run_upsert(Connection& db, DocKind kind, bool only_clean, const RemoteDoc& remote) {
    const std::string doc = json::to_compact_text(remote.doc);
    QV_TRY(db.execute(upsert_sql(kind, only_clean), text::to_string(remote.id), doc,
                      text::to_string(remote.workspace_id), remote.version));
    // Zero changes means one of the conditions held the write back, which is a normal result and
    // not an error. The count belongs to the latest write, so it must be read before another
    // statement runs.
    return db.changes() > 0;
}

}  // namespace

Result<std::optional<CachedDocument>, SqliteError> select_cached_row(Connection& db, DocKind kind,
                                                                     const text::Uuid& id) {
    auto rows = QV_TRY(select_rows(db, select_from(kind, "id = ?1"), text::to_string(id)));
    if (rows.empty()) return std::optional<CachedDocument>{};
    return std::optional<CachedDocument>(std::move(rows.front()));
}

Result<DirtyRows, SqliteError> select_dirty_shared_rows(Connection& db, DocKind kind) {
    auto statement = QV_TRY(db.prepare(select_from(kind, "workspace_id IS NOT NULL AND dirty = 1")));
    DirtyRows out;
    while (QV_TRY(statement.step())) {
        // Rows are decoded one at a time so that a single bad row is set aside in `unreadable`
        // while the others can still be uploaded. A failing `step` still ends the whole call.
        auto row = cached_document_from_row(statement);
        if (row.ok()) {
            out.rows.push_back(std::move(row).value());
        } else {
            // Relies on the id being the first of `kCachedColumns`. If even that cannot be read,
            // the entry carries an empty id and the original decoding error.
            auto id = statement.read_text(0);
            out.unreadable.push_back(
                {id.ok() ? std::move(id).value() : std::string(), std::move(row).error()});
        }
    }
    return out;
}

Result<std::vector<CachedDocument>, SqliteError> select_workspace_rows(Connection& db, DocKind kind,
                                                                       const text::Uuid& workspace_id) {
    return select_rows(db, select_from(kind, "workspace_id = ?1"), text::to_string(workspace_id));
}

// Matches on the project alone, so local-only environments are returned along with shared ones.
Result<std::vector<CachedDocument>, SqliteError> select_project_environment_rows(
    Connection& db, const text::Uuid& project_id) {
    return select_rows(db, select_from(DocKind::environment, "project_id = ?1"), text::to_string(project_id));
}

Result<std::vector<text::Uuid>, SqliteError> cached_workspace_ids(Connection& db, DocKind kind) {
    std::string sql = "SELECT DISTINCT workspace_id FROM ";
    sql.append(table_of(kind)).append(" WHERE workspace_id IS NOT NULL");
    auto statement = QV_TRY(db.prepare(sql));
    std::vector<text::Uuid> ids;
    while (QV_TRY(statement.step())) {
        const std::string value = QV_TRY(statement.read_text(0));
        auto id = text::parse_uuid(value);
        // One stored value that is not a UUID fails the whole call, and the ids gathered so far
        // are dropped.
        if (!id) return fail(store::sqlite::conversion_error(0, "TEXT", id.error()));
        ids.push_back(*id);
    }
    return ids;
}

// Overwrites a dirty row too and clears its flag, so local edits must be copied elsewhere before
// this runs.
Result<bool, SqliteError> store_remote_document(Connection& db, DocKind kind, const RemoteDoc& remote) {
    return run_upsert(db, kind, false, remote);
}

Result<bool, SqliteError> store_remote_document_if_clean(Connection& db, DocKind kind,
                                                         const RemoteDoc& remote) {
    return run_upsert(db, kind, true, remote);
}

Result<RemotePlace, SqliteError> remote_document_place(Connection& db, DocKind kind,
                                                       const RemoteDoc& remote) {
    std::string sql = "SELECT EXISTS (SELECT 1 FROM ";
    sql.append(table_of(kind))
        .append(" WHERE id = ?1 AND workspace_id IS NULL), ")
        .append(kind_sql(kind).remote_allowed);
    auto statement = QV_TRY(db.prepare(sql));
    // A project's SQL contains only ?1, and SQLite rejects a bind to a parameter the statement
    // does not have. The environment's condition also uses ?2 and ?3.
    if (kind == DocKind::project)
        QV_TRY(statement.bind_all(text::to_string(remote.id)));
    else
        QV_TRY(statement.bind_all(text::to_string(remote.id), json::to_compact_text(remote.doc),
                                  text::to_string(remote.workspace_id)));
    // A SELECT without FROM yields exactly one row, so one step is enough and its result needs no
    // test.
    QV_TRY(statement.step());
    // A local-only row is reported first, even when the project condition fails as well. A dirty
    // shared row does not count here and can still come out as `open`.
    if (QV_TRY(statement.read_int64(0)) != 0) return RemotePlace::local_row;
    if (QV_TRY(statement.read_int64(1)) == 0) return RemotePlace::project_not_shared;
    return RemotePlace::open;
}

// The new version is recorded even if the text changed meanwhile. With A uploaded as version 5 and
// B now stored, the row ends at version 5 and dirty, so B goes up next. The comparison is on exact
// text: equal JSON with different spacing stays dirty. A missing row is not an error.
Status<SqliteError> mark_uploaded(Connection& db, DocKind kind, const text::Uuid& id,
                                  const text::Uuid& workspace_id, std::int64_t server_version,
                                  std::string_view uploaded) {
    std::string sql = "UPDATE ";
    sql.append(table_of(kind))
        .append(
            " SET workspace_id = ?2, server_version = ?3, dirty = CASE WHEN doc = ?4 THEN 0 ELSE 1 END "
            "WHERE id = ?1");
    return db.execute(sql, text::to_string(id), text::to_string(workspace_id), server_version, uploaded);
}

// The version is cleared with the workspace, since it counts only there. Setting `dirty` protects
// the rows from `delete_clean_document`, and without a workspace they are not selected for upload.
// The two updates are atomic only inside a caller's transaction.
Status<SqliteError> detach_from_workspace(Connection& db, const text::Uuid& project_id) {
    const std::string id = text::to_string(project_id);
    QV_TRY(db.execute(
        "UPDATE projects SET workspace_id = NULL, server_version = NULL, dirty = 1 WHERE id = ?1", id));
    return db.execute(
        "UPDATE environments SET workspace_id = NULL, server_version = NULL, dirty = 1 WHERE project_id = ?1",
        id);
}

// Takes only environments that have no workspace yet, so those already shared keep their version
// and flag. The null version and `dirty` = 1 make `select_dirty_shared_rows` return the new ones
// as not yet uploaded.
Status<SqliteError> attach_environments(Connection& db, const text::Uuid& project_id,
                                        const text::Uuid& workspace_id) {
    return db.execute(
        "UPDATE environments SET workspace_id = ?2, server_version = NULL, dirty = 1 "
        "WHERE project_id = ?1 AND workspace_id IS NULL",
        text::to_string(project_id), text::to_string(workspace_id));
}

// The scope is part of the match, so values of the other kind stay put even under an equal id.
// Having no values to move is a success.
Status<SqliteError> rekey_local_values(Connection& db, DocKind kind, const text::Uuid& old_owner,
                                       const text::Uuid& new_owner) {
    return db.execute("UPDATE local_values SET owner_id = ?3 WHERE scope = ?1 AND owner_id = ?2",
                      scope_of(kind), text::to_string(old_owner), text::to_string(new_owner));
}

// A null version is the test for "never uploaded". `doc` and `dirty` stay as they are, and a
// matching row that was already local still counts as changed.
Result<bool, SqliteError> unshare_unuploaded_row(Connection& db, DocKind kind, const text::Uuid& id) {
    std::string sql = "UPDATE ";
    sql.append(table_of(kind)).append(" SET workspace_id = NULL WHERE id = ?1 AND server_version IS NULL");
    QV_TRY(db.execute(sql, text::to_string(id)));
    return db.changes() > 0;
}

// A plain INSERT, so an id already in the table fails instead of being overwritten. An
// environment's `project_id` column is taken from the document, which must therefore already name
// the right project.
Status<SqliteError> insert_local_copy(Connection& db, DocKind kind, const text::Uuid& id,
                                      const json::Value& document) {
    const KindSql extra = kind_sql(kind);
    std::string sql = "INSERT INTO ";
    sql.append(table_of(kind))
        .append(" (id, doc, workspace_id, server_version, dirty")
        .append(extra.extra_column)
        .append(") VALUES (?1, ?2, NULL, NULL, 1")
        .append(extra.extra_value)
        .append(")");
    return db.execute(sql, text::to_string(id), json::to_compact_text(document));
}

Result<bool, SqliteError> delete_clean_document(Connection& db, DocKind kind, const text::Uuid& id) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    std::string sql = "DELETE FROM ";
    sql.append(table_of(kind)).append(" WHERE id = ?1 AND dirty = 0");
    const std::string id_text = text::to_string(id);
    QV_TRY(db.execute(sql, id_text));
    // Saved before the second DELETE, which resets the count: a deleted document without local
    // values would otherwise be reported as not deleted.
    const bool gone = db.changes() > 0;
    // Local values go only if the row went, so a dirty document keeps its own.
    if (gone)
        QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2", scope_of(kind),
                          id_text));
    QV_TRY(transaction.commit());
    return gone;
}

}  // namespace quorvane::sync::cache
