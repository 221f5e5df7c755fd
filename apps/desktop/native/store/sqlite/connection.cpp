#include "apps/desktop/native/store/sqlite/connection.h"

#include <sqlite3.h>

#include <utility>

namespace quorvane::store::sqlite {

SqliteError error_from(sqlite3* db, int code) {
    // The handle's message belongs to its latest failed call; a code from a
    // call that did not record one (a bind on a finished statement, say) is
    // described by the library's generic text instead.
    if (db != nullptr && sqlite3_extended_errcode(db) == code) {
        return SqliteError{code, sqlite3_errmsg(db)};
    }
    return SqliteError{code, sqlite3_errstr(code)};
}

Result<Connection, SqliteError> Connection::open(const std::string& path) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        SqliteError error =
            db != nullptr ? SqliteError{rc, sqlite3_errmsg(db)} : SqliteError{rc, sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return fail(std::move(error));
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection::Connection(sqlite3* db) : db_(db), statements_(std::make_shared<StatementCache>()) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), statements_(std::move(other.statements_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        statements_ = std::move(other.statements_);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() {
    // A statement still in use keeps the handle open until it is finalized.
    if (statements_) statements_->close();
    statements_.reset();
    sqlite3_close_v2(db_);
}

Status<SqliteError> Connection::execute_batch(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        SqliteError error{rc, message != nullptr ? message : sqlite3_errstr(rc)};
        sqlite3_free(message);
        return fail(std::move(error));
    }
    return {};
}

Result<Statement, SqliteError> Connection::prepare(std::string_view sql) {
    if (sqlite3_stmt* kept = statements_ ? statements_->take(sql) : nullptr)
        return Statement(db_, kept, statements_);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                statements_ ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(error_from(db_, rc));
    }
    // Text that compiles to nothing (blank, a comment) gives no statement.
    if (stmt == nullptr || !statements_) return Statement(db_, stmt);
    statements_->add(sql, stmt);
    return Statement(db_, stmt, statements_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(db_);
}

bool Connection::autocommit() const {
    return sqlite3_get_autocommit(db_) != 0;
}

}  // namespace quorvane::store::sqlite
