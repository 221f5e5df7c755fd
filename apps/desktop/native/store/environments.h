#pragma once
// The environments of the store: read, write, list and delete.

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/text/uuid.h"

namespace quorvane::store {

// The environment and its local values, in one transaction. A missing id
// succeeds.
Status<StoreError> delete_environment_row(sqlite::Connection& db, const text::Uuid& id);

}  // namespace quorvane::store
