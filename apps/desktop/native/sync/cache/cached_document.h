#pragma once
// CachedDocument: one row of `projects` or `environments` as the sync engine
// reads it, and the table facts each document kind decides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "core/base/result.h"
#include "core/server/records/documents.h"
#include "core/text/uuid.h"

namespace quorvane::sync::cache {

using server::records::DocKind;
using store::sqlite::SqliteError;

struct CachedDocument {
    text::Uuid id;
    std::string doc;                             // compact JSON text
    std::optional<text::Uuid> workspace_id;      // none: local only
    std::optional<std::int64_t> server_version;  // none: never uploaded
    bool dirty = true;                           // changes the server has not seen
    friend bool operator==(const CachedDocument&, const CachedDocument&) = default;
};

// "id, doc, workspace_id, server_version, dirty": every read selects these.
inline constexpr std::string_view kCachedColumns = "id, doc, workspace_id, server_version, dirty";

// The table ("projects", "environments") and local-values scope ("project",
// "environment") of a kind.
std::string_view table_of(DocKind kind);
std::string_view scope_of(DocKind kind);

// The current row of a statement over kCachedColumns. An id or workspace
// that is not UUID text fails with a conversion error.
Result<CachedDocument, SqliteError> cached_document_from_row(const store::sqlite::Statement& row);

// Every row of a prepared statement over kCachedColumns, or the first
// failure and no list.
Result<std::vector<CachedDocument>, SqliteError> collect_cached_documents(
    store::sqlite::Statement& statement);

}  // namespace quorvane::sync::cache
