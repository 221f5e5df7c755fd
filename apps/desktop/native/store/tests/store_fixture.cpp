/*
 * Gives store tests direct ways to open a database, run SQL and read results back, and builds
 * files at older schema versions. Problems are reported with ADD_FAILURE, which marks the test
 * failed but lets it run on, so callers get an empty or default value and need no error handling.
 * Queries use the SQLite C API on the connection's handle instead of the wrapper's own statements,
 * so a check does not rest on the reading code it may be testing.
 */
#include "apps/desktop/native/store/tests/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quorvane::store::testing {

sqlite::Connection open_raw(const std::string& path) {
    auto db = sqlite::Connection::open(path);
    if (!db.ok()) {
        ADD_FAILURE() << "open " << path << ": " << db.error().message;
        // The caller gets a default-constructed connection, so later failures in the same test may
        // merely follow from this one.
        return {};
    }
    return std::move(db).value();
}

void exec(sqlite::Connection& db, const std::string& sql) {
    auto status = db.execute_batch(sql);
    if (!status.ok()) ADD_FAILURE() << sql << ": " << status.error().message;
}

std::vector<std::vector<std::string>> query(sqlite::Connection& db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    // Compiles just the first statement in sql, as no tail pointer is taken; text with several
    // statements belongs in exec.
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.handle());
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.push_back(sqlite3_column_type(stmt, i) == SQLITE_NULL ? "NULL"
                                                                      : reinterpret_cast<const char*>(text));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

std::string query_one(sqlite::Connection& db, const std::string& sql) {
    auto rows = query(db, sql);
    // Both dimensions must be one. No rows, several rows or a second column record a failure and
    // give an empty string.
    if (rows.size() != 1 || rows[0].size() != 1) {
        ADD_FAILURE() << sql << ": expected one value, got " << rows.size() << " rows";
        return {};
    }
    return rows[0][0];
}

// The steps add up: version 3 runs all three blocks, while version 0 creates no tables. From
// version 2 on the table is called projects and no longer collections, so extra_sql has to use the
// names of the version asked for.
void make_database(const std::string& path, int version, const std::string& extra_sql) {
    sqlite::Connection db = open_raw(path);
    if (version >= 1) {
        exec(db, R"sql(
            CREATE TABLE collections (id TEXT PRIMARY KEY, doc TEXT NOT NULL, workspace_id TEXT NULL,
                                      server_version INTEGER NULL, dirty INTEGER NOT NULL DEFAULT 1);
            CREATE TABLE environments (id TEXT PRIMARY KEY, doc TEXT NOT NULL, workspace_id TEXT NULL,
                                       server_version INTEGER NULL, dirty INTEGER NOT NULL DEFAULT 1);
            CREATE TABLE globals (doc TEXT NOT NULL);
            CREATE TABLE local_values (scope TEXT NOT NULL, owner_id TEXT NOT NULL, key TEXT NOT NULL,
                                       value TEXT NOT NULL, PRIMARY KEY (scope, owner_id, key));
        )sql");
    }
    if (version >= 2) {
        exec(db, R"sql(
            ALTER TABLE collections RENAME TO projects;
            ALTER TABLE environments ADD COLUMN project_id TEXT NULL;
            CREATE INDEX environments_project_id ON environments (project_id);
        )sql");
    }
    if (version >= 3) {
        exec(db, R"sql(
            CREATE INDEX projects_workspace_id ON projects (workspace_id);
            CREATE INDEX environments_workspace_id ON environments (workspace_id);
        )sql");
    }
    if (!extra_sql.empty()) exec(db, extra_sql);
    exec(db, "PRAGMA user_version = " + std::to_string(version));
}

text::Uuid id(int n) {
    char buffer[40];
    // The last group of a UUID has twelve digits, so n is padded with zeros: id(7) ends in
    // 000000000007. The 36 characters and the terminator fit the buffer, and for non-negative n
    // the ids sort as text in the order of n.
    std::snprintf(buffer, sizeof buffer, "0190aaaa-0000-7000-8000-%012d", n);
    return text::parse_uuid(buffer).value();
}

std::string ids(int n) {
    return text::to_string(id(n));
}

}  // namespace quorvane::store::testing
