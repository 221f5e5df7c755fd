#pragma once
// The statements over the projects, environments and globals rows, at the
// level of the stored document text. The typed operations (projects.h,
// environments.h, globals.h) decode and write the documents around these.
//
// Every local write sets the row's dirty mark; only the sync engine clears it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/text/uuid.h"

namespace quorvane::store {

struct StoredDocument {
    std::string id;  // the row's id text
    std::string doc;
};

Result<std::optional<std::string>, StoreError> read_project_text(sqlite::Connection& db,
                                                                 const text::Uuid& id);
// Inserts the row, or replaces the document of an existing one keeping its
// workspace and server version.
Status<StoreError> write_project_text(sqlite::Connection& db, const text::Uuid& id, std::string_view doc);

Result<std::optional<std::string>, StoreError> read_environment_text(sqlite::Connection& db,
                                                                     const text::Uuid& id);
// The row takes the current workspace of its project (NULL when the project
// is local, missing, or not given).
Status<StoreError> write_environment_text(sqlite::Connection& db, const text::Uuid& id, std::string_view doc,
                                          const std::optional<text::Uuid>& project_id);
// The environments of one project, by name (NOCASE), then id.
Result<std::vector<StoredDocument>, StoreError> list_environment_texts(sqlite::Connection& db,
                                                                       const text::Uuid& project_id);

// After a list statement failed in the library (a document that is not JSON
// makes json_extract fail while sorting), appends the id of the first row in
// `table` whose document is not JSON and that `filter_sql` keeps ("1" or a
// condition on ?1 = `filter_value`), so the user can find the row that hides
// the list. The error is returned unchanged when no such row is found.
StoreError name_unreadable_row(sqlite::Connection& db, sqlite::SqliteError error, std::string_view table,
                               std::string_view kind, std::string_view filter_sql,
                               const std::optional<std::string>& filter_value);

// The first globals row, if any.
Result<std::optional<std::string>, StoreError> read_globals_text(sqlite::Connection& db);
// Replaces the globals document, in one transaction.
Status<StoreError> write_globals_text(sqlite::Connection& db, std::string_view doc);

}  // namespace quorvane::store
