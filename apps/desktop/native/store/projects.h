#pragma once
// The projects of the store: read, write, list and delete.
//
// Every write sets the row's dirty mark for the sync engine and keeps the
// row's workspace and server version, which only the sync engine writes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/run/project_summary.h"
#include "core/text/uuid.h"

namespace quorvane::store {

// The project with that id, or nothing when no row has it.
Result<std::optional<model::Project>, StoreError> get_project_doc(sqlite::Connection& db,
                                                                  const text::Uuid& id);

// Inserts the row or replaces its document. One statement: it joins the
// caller's transaction, if there is one. A document that cannot be written
// runs nothing. `expected_size` is the size its text is likely to have (an
// import passes its file's), reserved before writing.
Status<StoreError> put_project_doc(sqlite::Connection& db, const model::Project& project,
                                   std::size_t expected_size = 0);
// The same for a project the caller is done with, let go before the row is
// written; gives back the text it stored, written into the storage of
// `room` (a text the caller is done with too; see model::encode_project_doc).
Result<std::string, StoreError> put_project_doc_text(sqlite::Connection& db, model::Project project,
                                                     std::string room = {});

// All of them or, on the first error, none.
Status<StoreError> put_project_docs(sqlite::Connection& db, const std::vector<model::Project>& projects);

// The project, then its environments (so each takes the project's
// workspace), all or none.
Status<StoreError> put_project_with_environments(sqlite::Connection& db, const model::Project& project,
                                                 const std::vector<model::Environment>& environments,
                                                 std::size_t expected_size = 0);

// Every project by name (NOCASE: ASCII letters without case), then id. Reads
// only the id, the name and the workspace, not whole documents; one row that
// cannot be read fails the whole list, and the error names that row.
Result<std::vector<run::ProjectSummary>, StoreError> list_project_summaries(sqlite::Connection& db);

// The project, its environments, their local values and its own local values,
// in one transaction. A missing id changes nothing and succeeds.
Status<StoreError> delete_project_rows(sqlite::Connection& db, const text::Uuid& id);
// The four statements of that deletion, in the caller's transaction.
Status<sqlite::SqliteError> delete_project_statements(sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::store
