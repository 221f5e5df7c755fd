/*
 * Turns rows selected with kCachedColumns into CachedDocument values and maps a document kind to
 * its table and scope names. Collecting steps the statement and converts the current row each
 * time, and the first failed step or conversion ends it with that error.
 */
#include "apps/desktop/native/sync/cache/cached_document.h"

namespace quorvane::sync::cache {
namespace {

// Reports a parse failure as a conversion error that carries the column index, like other column
// read errors.
Result<text::Uuid, SqliteError> uuid_column(int column, const std::string& text) {
    auto id = text::parse_uuid(text);
    if (!id) return fail(store::sqlite::conversion_error(column, "TEXT", id.error()));
    return *id;
}

}  // namespace

std::string_view table_of(DocKind kind) {
    return kind == DocKind::project ? "projects" : "environments";
}

std::string_view scope_of(DocKind kind) {
    return kind == DocKind::project ? "project" : "environment";
}

// The indexes follow the order of kCachedColumns, so the two must change together. NULL is
// accepted for workspace and server version alone, and any non-zero integer counts as dirty.
Result<CachedDocument, SqliteError> cached_document_from_row(const store::sqlite::Statement& row) {
    CachedDocument out;
    const std::string id = QV_TRY(row.read_text(0));
    out.id = QV_TRY(uuid_column(0, id));
    out.doc = QV_TRY(row.read_text(1));
    const std::optional<std::string> workspace = QV_TRY(row.read_optional_text(2));
    if (workspace) out.workspace_id = QV_TRY(uuid_column(2, *workspace));
    out.server_version = QV_TRY(row.read_optional_int64(3));
    out.dirty = QV_TRY(row.read_int64(4)) != 0;
    return out;
}

Result<std::vector<CachedDocument>, SqliteError> collect_cached_documents(
    store::sqlite::Statement& statement) {
    std::vector<CachedDocument> rows;
    while (QV_TRY(statement.step()))
        rows.push_back(QV_TRY(cached_document_from_row(statement)));
    return rows;
}

}  // namespace quorvane::sync::cache
