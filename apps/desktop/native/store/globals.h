#pragma once
// The globals document: the one list of global variables, never synchronised.

#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/variable.h"

namespace quorvane::store {

// Empty when no globals were ever saved.
Result<std::vector<model::Variable>, StoreError> get_globals_doc(sqlite::Connection& db);
// Replaces the document, in one transaction.
Status<StoreError> put_globals_doc(sqlite::Connection& db, const std::vector<model::Variable>& globals);

}  // namespace quorvane::store
