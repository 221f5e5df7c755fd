/*
 * Opens the database file and brings it step by step to the schema version the program supports.
 * The connection is configured first, then user_version decides where in kSteps the work begins,
 * and each step commits together with its new version number. The steps build on one another, so
 * their order in the list is fixed.
 */
#include "apps/desktop/native/store/schema.h"

#include <array>

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {
namespace {

using sqlite::Connection;

// Runs only for files below version 1. A change to this text never reaches a file already past it;
// that takes a new step at the end of kSteps.
constexpr const char* kCreateFirstLayout = R"sql(
CREATE TABLE collections (
    id TEXT PRIMARY KEY,
    doc TEXT NOT NULL,
    workspace_id TEXT NULL,
    server_version INTEGER NULL,
    dirty INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE environments (
    id TEXT PRIMARY KEY,
    doc TEXT NOT NULL,
    workspace_id TEXT NULL,
    server_version INTEGER NULL,
    dirty INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE globals (
    doc TEXT NOT NULL
);
CREATE TABLE local_values (
    scope TEXT NOT NULL,
    owner_id TEXT NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (scope, owner_id, key)
);
)sql";

// Needs a table named `projects`, which the first layout does not create, so this can run only
// after step 2.
constexpr const char* kCreateWorkspaceIndexes = R"sql(
CREATE INDEX projects_workspace_id ON projects (workspace_id);
CREATE INDEX environments_workspace_id ON environments (workspace_id);
)sql";

Status<StoreError> create_first_layout(Connection& db) {
    QV_TRY(db.execute_batch(kCreateFirstLayout));
    return {};
}

Status<StoreError> create_workspace_indexes(Connection& db) {
    QV_TRY(db.execute_batch(kCreateWorkspaceIndexes));
    return {};
}

using MigrationStep = Status<StoreError> (*)(Connection&);

// Step n of the list brings a file from version n - 1 to n.
constexpr std::array<MigrationStep, kSupportedSchemaVersion> kSteps = {
    create_first_layout,
    migrate_schema,
    create_workspace_indexes,
};

}  // namespace

Result<Connection, StoreError> open_store(const std::string& path) {
    Connection db = QV_TRY(Connection::open(path));
    QV_TRY(configure_and_migrate(db));
    return db;
}

Status<StoreError> configure_and_migrate(Connection& db) {
    // SQLite cannot switch to or from WAL inside a transaction, so this comes before the migration
    // steps. WAL is remembered in the file; the two settings below last only as long as the
    // connection.
    QV_TRY(db.execute_batch("PRAGMA journal_mode = WAL"));
    QV_TRY(db.execute_batch("PRAGMA synchronous = NORMAL"));
    QV_TRY(db.execute_batch("PRAGMA busy_timeout = 5000"));
    // The commands run the log's checkpoints after answering (see
    // commands::dispatch), not inside the write that made one due.
    db.defer_checkpoints();
    return ensure_schema(db);
}

Result<std::int64_t, StoreError> read_user_version(Connection& db) {
    sqlite::Statement statement = QV_TRY(db.prepare("PRAGMA user_version"));
    QV_TRY(statement.step());
    return QV_TRY(statement.read_int64(0));
}

Status<StoreError> ensure_schema(Connection& db) {
    std::int64_t version = QV_TRY(read_user_version(db));
    if (version > kSupportedSchemaVersion) return fail(StoreError::too_new(version, kSupportedSchemaVersion));
    // The field is signed. Left at -5, the loop would start at step -4 and index kSteps far out of
    // range; as 0 it starts at step 1.
    if (version < 0) version = 0;
    for (std::int64_t step = version + 1; step <= kSupportedSchemaVersion; ++step) {
        sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
        // A file at version 1 runs kSteps[1] and kSteps[2]. Raising kSupportedSchemaVersion
        // without adding a step would leave a null pointer at the end of the array, called here.
        QV_TRY(kSteps[static_cast<std::size_t>(step - 1)](db));
        // A pragma takes no bound value; the number is our own constant.
        QV_TRY(db.execute_batch("PRAGMA user_version = " + std::to_string(step)));
        QV_TRY(transaction.commit());
    }
    return {};
}

}  // namespace quorvane::store
