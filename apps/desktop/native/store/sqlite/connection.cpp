/*
 * Wraps one SQLite handle: opening and closing it, running SQL, and deciding when the write-ahead
 * log is copied into the database. Prepared statements come from a cache shared with the Statement
 * objects, so one that outlives the connection can still be finalized. A commit hook records the
 * log's size in a counter, which checkpoint_due reads and checkpoint clears.
 */
#include "apps/desktop/native/store/sqlite/connection.h"

#include <sqlite3.h>

#include <utility>

#include "apps/desktop/native/store/sqlite/memory.h"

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
    // Has to come before sqlite3_open_v2, which initialises the library and so ends the chance to
    // set its allocator.
    install_memory();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The text is copied before the close, because it belongs to the handle. A failed open
        // usually still yields a handle that must be closed.
        SqliteError error =
            db != nullptr ? SqliteError{rc, sqlite3_errmsg(db)} : SqliteError{rc, sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return fail(std::move(error));
    }
    // Calls now return extended codes, such as 517 (SQLITE_BUSY_SNAPSHOT) where the primary code
    // is 5 (SQLITE_BUSY). error_from compares against the extended code and depends on this.
    sqlite3_extended_result_codes(db, 1);
    return Connection(db);
}

Connection::Connection(sqlite3* db) : db_(db), statements_(std::make_shared<StatementCache>()) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      statements_(std::move(other.statements_)),
      wal_pages_(std::exchange(other.wal_pages_, std::make_unique<std::atomic<int>>(0))) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        statements_ = std::move(other.statements_);
        // The source gets a fresh counter, so that its checkpoint_due still has one to read.
        wal_pages_ = std::exchange(other.wal_pages_, std::make_unique<std::atomic<int>>(0));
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

namespace {

// After each commit in WAL mode, with the log's size in pages.
int on_wal_commit(void* context, sqlite3* db, const char* schema, int pages) {
    auto* counted = static_cast<std::atomic<int>*>(context);
    // A log of 1000 pages is only counted, which makes a checkpoint due; at 16000 it is copied
    // during the commit. If that fails the count stays, and so does the due state.
    if (pages >= Connection::kInlineCheckpointPages &&
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
        pages = 0;
    counted->store(pages, std::memory_order_relaxed);
    // Any other result would be reported as the commit's error, although the commit has already
    // happened.
    return SQLITE_OK;
}

}  // namespace

void Connection::defer_checkpoints() {
    if (db_ != nullptr) sqlite3_wal_hook(db_, on_wal_commit, wal_pages_.get());
}

bool Connection::checkpoint_due() const {
    // Relaxed order is enough, as the number guards no other data.
    return wal_pages_->load(std::memory_order_relaxed) >= kCheckpointPages;
}

Status<SqliteError> Connection::checkpoint() {
    // Passive mode waits for no reader or writer; the null name covers attached databases too.
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(error_from(db_, rc));
    wal_pages_->store(0, std::memory_order_relaxed);
    return {};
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
    // A statement in use is not handed out twice: preparing its text again compiles a second one.
    if (sqlite3_stmt* kept = statements_ ? statements_->take(sql) : nullptr)
        return Statement(db_, kept, statements_);
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because `sql` need not end in a zero byte. Only the first statement in
    // the text is compiled.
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
