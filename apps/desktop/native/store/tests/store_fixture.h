#pragma once
// Helpers for store tests: a temporary directory, raw access to a database
// file, and files of the older schema versions made by SQL.

#include <filesystem>
#include <string>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "core/text/uuid.h"
#include "tools/test_server/temp_dir.h"

namespace quorvane::store::testing {

class TempDir : public test_server::TempDir {
  public:
    std::string file(const std::string& name) const { return (path() / name).string(); }
};

// Opens a file with no pragmas and no migration.
sqlite::Connection open_raw(const std::string& path);
void exec(sqlite::Connection& db, const std::string& sql);
// Every row of a query, each column as text ("NULL" for NULL).
std::vector<std::vector<std::string>> query(sqlite::Connection& db, const std::string& sql);
// The one value of a one-row, one-column query.
std::string query_one(sqlite::Connection& db, const std::string& sql);

// Writes a file at schema version `version` (0 to 3), exactly as the
// migration steps left it, with `extra_sql` run after the tables exist.
void make_database(const std::string& path, int version, const std::string& extra_sql = "");

// The n-th of a family of fixed ids, and its text.
text::Uuid id(int n);
std::string ids(int n);

}  // namespace quorvane::store::testing
