#pragma once
// The environments of the store: read, write, list and delete.
//
// An environment row carries its project's id and, copied on every write,
// that project's current workspace (NULL when the project is local, missing,
// or not named). Every write sets the dirty mark.

#include <optional>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/variable.h"
#include "core/text/uuid.h"

namespace quorvane::store {

// The environment with that id, or nothing when no row has it.
Result<std::optional<model::Environment>, StoreError> get_environment_doc(sqlite::Connection& db,
                                                                          const text::Uuid& id);

// Inserts the row or replaces it, keeping its server version. One statement:
// it joins the caller's transaction, if there is one.
Status<StoreError> put_environment_doc(sqlite::Connection& db, const model::Environment& environment);

// The environments of one project, by name (NOCASE), then id. Environments
// without a project are never listed. One document that cannot be read fails
// the whole list, and the error names that row.
Result<std::vector<model::Environment>, StoreError> list_environment_docs(sqlite::Connection& db,
                                                                          const text::Uuid& project_id);

// The environment and its local values, in one transaction. A missing id
// succeeds.
Status<StoreError> delete_environment_row(sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::store
