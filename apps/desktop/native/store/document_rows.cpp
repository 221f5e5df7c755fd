/*
 * Moves document texts between callers and the projects, environments and globals tables, over a
 * connection that the caller passes in. The texts are not decoded here; SQL looks inside them just
 * to sort environments by name and to find broken ones. Saving a project or an environment also
 * sets its dirty mark. A row that does not exist is an empty optional, while a failed statement is
 * returned as an error through QV_TRY.
 */
#include "apps/desktop/native/store/document_rows.h"

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {
namespace {

using sqlite::Connection;

// `sql` must take the id as ?1 and give the document as its first column. A step without a row
// means that the id is unknown, which is not a failure.
Result<std::optional<std::string>, StoreError> read_one_doc(Connection& db, std::string_view sql,
                                                            const text::Uuid& id) {
    sqlite::Statement statement = QV_TRY(db.prepare(sql));
    QV_TRY(statement.bind_all(text::to_string(id)));
    if (!QV_TRY(statement.step())) return std::optional<std::string>{};
    return std::optional<std::string>(QV_TRY(statement.read_text(0)));
}

}  // namespace

Result<std::optional<std::string>, StoreError> read_project_text(Connection& db, const text::Uuid& id) {
    return read_one_doc(db, "SELECT doc FROM projects WHERE id = ?1", id);
}

Status<StoreError> write_project_text(Connection& db, const text::Uuid& id, std::string_view doc) {
    // The upsert changes an existing row in place, so columns it does not name keep their values.
    // INSERT OR REPLACE would delete the row first and lose them.
    QV_TRY(
        db.execute("INSERT INTO projects (id, doc, dirty) VALUES (?1, ?2, 1) "
                   "ON CONFLICT(id) DO UPDATE SET doc = excluded.doc, dirty = 1",
                   text::to_string(id), doc));
    return {};
}

Result<std::optional<std::string>, StoreError> read_environment_text(Connection& db, const text::Uuid& id) {
    return read_one_doc(db, "SELECT doc FROM environments WHERE id = ?1", id);
}

Status<StoreError> write_environment_text(Connection& db, const text::Uuid& id, std::string_view doc,
                                          const std::optional<text::Uuid>& project_id) {
    std::optional<std::string> project;
    if (project_id) project = text::to_string(*project_id);
    // The workspace is taken from the project's row within the same statement, so it follows the
    // project on insert and on update. If no project row matches, the inner SELECT gives NULL, and
    // that replaces an earlier workspace too.
    QV_TRY(db.execute(
        "INSERT INTO environments (id, doc, project_id, dirty, workspace_id) "
        "VALUES (?1, ?2, ?3, 1, (SELECT workspace_id FROM projects WHERE id = ?3)) "
        "ON CONFLICT(id) DO UPDATE SET doc = excluded.doc, project_id = excluded.project_id, dirty = 1, "
        "workspace_id = excluded.workspace_id",
        text::to_string(id), doc, project));
    return {};
}

Result<std::vector<StoredDocument>, StoreError> list_environment_texts(Connection& db,
                                                                       const text::Uuid& project_id) {
    // The id is read besides the document so that a failure can name the row.
    sqlite::Statement statement =
        QV_TRY(db.prepare("SELECT id, doc FROM environments WHERE project_id = ?1 "
                          "ORDER BY json_extract(doc, '$.name') COLLATE NOCASE, id"));
    const std::string project = text::to_string(project_id);
    QV_TRY(statement.bind_all(project));
    std::vector<StoredDocument> rows;
    while (true) {
        // Not QV_TRY, because the error needs a name added. Sorting runs json_extract on the
        // matching documents, so one malformed text can fail the step before any id has been read;
        // the row then has to be searched for.
        auto more = statement.step();
        if (!more.ok()) {
            return fail(name_unreadable_row(db, std::move(more).error(), "environments", "environment",
                                            "project_id = ?1", project));
        }
        if (!*more) break;
        StoredDocument row;
        row.id = QV_TRY(statement.read_text(0));
        // Here the id is already read, so the message can name the row without another query.
        auto doc = statement.read_text(1);
        if (!doc.ok()) {
            sqlite::SqliteError error = std::move(doc).error();
            error.message += " (environment " + row.id + ")";
            return fail(StoreError(std::move(error)));
        }
        row.doc = std::move(doc).value();
        rows.push_back(std::move(row));
    }
    return rows;
}

// Looks for the first row by id, under the same filter, whose document is not valid JSON, and adds
// for example ` (environment <id>)` to the message. The brackets around the filter keep an OR in
// it from escaping the AND. Whatever goes wrong in this search, the error passed in is returned
// unchanged, so the first cause is not lost.
StoreError name_unreadable_row(Connection& db, sqlite::SqliteError error, std::string_view table,
                               std::string_view kind, std::string_view filter_sql,
                               const std::optional<std::string>& filter_value) {
    // Table and filter are fixed texts of the callers, never outside input.
    std::string sql = "SELECT id FROM " + std::string(table) + " WHERE (" + std::string(filter_sql) +
                      ") AND NOT json_valid(doc) ORDER BY id LIMIT 1";
    auto statement = db.prepare(sql);
    if (!statement.ok()) return error;
    // Without a value nothing is bound, so the filter must then contain no parameter.
    if (filter_value && !statement->bind_all(*filter_value).ok()) return error;
    auto found = statement->step();
    if (!found.ok() || !*found) return error;
    auto id = statement->read_text(0);
    if (!id.ok()) return error;
    error.message += " (" + std::string(kind) + " " + *id + ")";
    return error;
}

// No order is needed for LIMIT 1: write_globals_text leaves a single row behind.
Result<std::optional<std::string>, StoreError> read_globals_text(Connection& db) {
    sqlite::Statement statement = QV_TRY(db.prepare("SELECT doc FROM globals LIMIT 1"));
    if (!QV_TRY(statement.step())) return std::optional<std::string>{};
    return std::optional<std::string>(QV_TRY(statement.read_text(0)));
}

Status<StoreError> write_globals_text(Connection& db, std::string_view doc) {
    // The delete and the insert belong together. Run separately, a failed insert would leave the
    // table empty and the old globals gone. Nothing is kept until the commit succeeds, so it must
    // come last.
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    QV_TRY(db.execute("DELETE FROM globals"));
    QV_TRY(db.execute("INSERT INTO globals (doc) VALUES (?1)", doc));
    QV_TRY(transaction.commit());
    return {};
}

}  // namespace quorvane::store
