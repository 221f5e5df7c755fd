#pragma once
// The projects of the store: read, write, list and delete.

#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/run/project_summary.h"
#include "core/text/uuid.h"

namespace quorvane::store {

// Every project by name (NOCASE: ASCII letters without case), then id. Reads
// only the id, the name and the workspace, not whole documents; one row that
// cannot be read fails the whole list, and the error names that row.
Result<std::vector<run::ProjectSummary>, StoreError> list_project_summaries(sqlite::Connection& db);

// The project, its environments, their local values and its own local values,
// in one transaction. A missing id changes nothing and succeeds.
Status<StoreError> delete_project_rows(sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::store
