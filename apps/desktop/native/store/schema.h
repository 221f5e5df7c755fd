#pragma once
// Opening the database file and bringing its schema to the supported version.
//
// Versions (the user_version pragma): 0 a new file; 1 the first layout
// (collections, environments, globals, local_values); 2 collections renamed to
// projects and environments owned by a project; 3 the workspace indexes.

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/json/value.h"

namespace quorvane::store {

inline constexpr std::int64_t kSupportedSchemaVersion = 3;

// Opens or creates the file at `path`, sets the pragmas and migrates it.
// On any failure the connection is closed again.
Result<sqlite::Connection, StoreError> open_store(const std::string& path);

// WAL journal, synchronous NORMAL, a 5000 ms busy timeout, then ensure_schema.
Status<StoreError> configure_and_migrate(sqlite::Connection& db);

// Runs each missing migration step in a transaction of its own, setting
// user_version with it; a failed step leaves the file at the version before.
// A file newer than this program is refused and left untouched.
Status<StoreError> ensure_schema(sqlite::Connection& db);

Result<std::int64_t, StoreError> read_user_version(sqlite::Connection& db);

// Step 2, inside the caller's transaction: collections become projects, and
// every environment is given a project (copies for a second project on).
Status<StoreError> migrate_schema(sqlite::Connection& db);

// An environment document with "id" and "projectId" set (added when missing),
// every other member kept, written compact with keys in ascending order.
Result<std::string, StoreError> retarget_environment_doc(const json::Value& document,
                                                         std::string_view environment_id,
                                                         std::string_view new_id,
                                                         std::string_view project_id);

}  // namespace quorvane::store
