/*
 * Moves projects between models and rows, encoding before each write and decoding after each read.
 * The single-row writes and the raw deletion statements open no transaction, so the batch
 * functions can wrap several of them in one. The summary list takes another path: SQLite extracts
 * and sorts the names inside the documents, and no project is decoded.
 */
#include "apps/desktop/native/store/projects.h"

#include <string>
#include <utility>

#include "apps/desktop/native/store/document_codec.h"
#include "apps/desktop/native/store/document_rows.h"
#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {
namespace {

using sqlite::Connection;

// Reads one row of the summary statement: id (a UUID), name (text), workspace.
Result<run::ProjectSummary, sqlite::SqliteError> read_summary(const sqlite::Statement& statement) {
    std::string id_text = QV_TRY(statement.read_text(0));
    auto id = text::parse_uuid(id_text);
    if (!id.ok()) {
        // The raw text is quoted because no parsed id exists to name the row by.
        return fail(sqlite::conversion_error(0, "TEXT", id.error() + " (project \"" + id_text + "\")"));
    }
    run::ProjectSummary summary;
    summary.id = *id;
    auto name = statement.read_text(1);
    if (!name.ok()) {
        sqlite::SqliteError error = std::move(name).error();
        error.message += " (project " + id_text + ")";
        return fail(std::move(error));
    }
    summary.name = std::move(name).value();
    // The workspace may be NULL, which is how a local project is stored.
    summary.workspace_id = QV_TRY(statement.read_optional_text(2));
    return summary;
}

}  // namespace

Result<std::optional<model::Project>, StoreError> get_project_doc(Connection& db, const text::Uuid& id) {
    std::optional<std::string> text = QV_TRY(read_project_text(db, id));
    if (!text) return std::optional<model::Project>{};
    return std::optional<model::Project>(QV_TRY(decode_project(*text)));
}

Status<StoreError> put_project_doc(Connection& db, const model::Project& project, std::size_t expected_size) {
    std::string text = QV_TRY(encode_project(project, expected_size));
    return write_project_text(db, project.id, text);
}

Result<std::string, StoreError> put_project_doc_text(Connection& db, model::Project project,
                                                     std::string room) {
    std::string text = QV_TRY(encode_project(project, std::move(room)));
    // Copied out before the project is reset below, because the write still needs the id.
    const text::Uuid id = project.id;
    // Once written as text the records are no longer needed: the database
    // writes its pages into the room they leave.
    project = model::Project();
    QV_TRY(write_project_text(db, id, text));
    return text;
}

Status<StoreError> put_project_docs(Connection& db, const std::vector<model::Project>& projects) {
    // One transaction spans the loop, so an encoding or write error on a later project returns
    // before the commit that would keep the earlier ones.
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    for (const model::Project& project : projects)
        QV_TRY(put_project_doc(db, project));
    QV_TRY(transaction.commit());
    return {};
}

Status<StoreError> put_project_with_environments(Connection& db, const model::Project& project,
                                                 const std::vector<model::Environment>& environments,
                                                 std::size_t expected_size) {
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    // The project must go first: each environment row looks up its project's workspace as it is
    // written, and would get NULL if the project row were not there yet.
    QV_TRY(put_project_doc(db, project, expected_size));
    for (const model::Environment& environment : environments)
        QV_TRY(put_environment_doc(db, environment));
    QV_TRY(transaction.commit());
    return {};
}

Result<std::vector<run::ProjectSummary>, StoreError> list_project_summaries(Connection& db) {
    // The sort needs the name from every document before the first row can come out, so one text
    // that is not JSON fails the step rather than a single row.
    sqlite::Statement statement =
        QV_TRY(db.prepare("SELECT id, json_extract(doc, '$.name'), workspace_id FROM projects "
                          "ORDER BY json_extract(doc, '$.name') COLLATE NOCASE, id"));
    std::vector<run::ProjectSummary> summaries;
    while (true) {
        auto more = statement.step();
        // Handled by hand instead of with QV_TRY so that the failing row can be looked up and
        // named. The filter "1" keeps every project in that search.
        if (!more.ok())
            return fail(name_unreadable_row(db, std::move(more).error(), "projects", "project", "1", {}));
        if (!*more) break;
        summaries.push_back(QV_TRY(read_summary(statement)));
    }
    return summaries;
}

Status<sqlite::SqliteError> delete_project_statements(Connection& db, const text::Uuid& id) {
    const std::string project = text::to_string(id);
    // This has to run before the environments are deleted, since the subquery finds the owners
    // through their rows. In the other order it would match nothing and leave their local values
    // behind.
    QV_TRY(
        db.execute("DELETE FROM local_values WHERE scope = ?1 "
                   "AND owner_id IN (SELECT id FROM environments WHERE project_id = ?2)",
                   "environment", project));
    QV_TRY(db.execute("DELETE FROM environments WHERE project_id = ?1", project));
    QV_TRY(db.execute("DELETE FROM projects WHERE id = ?1", project));
    QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2", "project", project));
    return {};
}

Status<StoreError> delete_project_rows(Connection& db, const text::Uuid& id) {
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    // The statements report a plain SQLite error, which becomes a StoreError on the way out here.
    // An error returns before the commit.
    QV_TRY(delete_project_statements(db, id));
    QV_TRY(transaction.commit());
    return {};
}

}  // namespace quorvane::store
