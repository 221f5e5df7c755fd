/*
 * Runs prepared statements: binds values, steps through rows and reads columns with strict type
 * checks. StatementCache keeps compiled statements by their SQL text; a Statement takes one out,
 * and its release puts it back reset and without bindings. The cache and its statements outlive a
 * closed connection until the last Statement lets go. Text is repaired to valid UTF-8 on the way
 * in and checked again on the way out.
 */
#include "apps/desktop/native/store/sqlite/statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "core/text/utf8.h"

namespace quorvane::store::sqlite {
namespace {

const char* type_name(int type) {
    switch (type) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return "INTEGER";
        case SQLITE_FLOAT:
            return "REAL";
        case SQLITE_TEXT:
            return "TEXT";
        default:
            return "BLOB";
    }
}

// For a NULL in the first column, named doc, this reads "invalid column type NULL at index 0
// (doc), expected TEXT".
SqliteError column_type_error(const Statement& statement, int column, int found, const char* wanted) {
    return SqliteError{SQLITE_MISMATCH, "invalid column type " + std::string(type_name(found)) +
                                            " at index " + std::to_string(column) + " (" +
                                            statement.column_name(column) + "), expected " + wanted};
}

Status<SqliteError> check_bind(sqlite3* db, int rc) {
    if (rc != SQLITE_OK) return fail(error_from(db, rc));
    return {};
}

}  // namespace

SqliteError conversion_error(int column, std::string_view type, std::string_view reason) {
    return SqliteError{SQLITE_MISMATCH, "conversion error from type " + std::string(type) + " at index " +
                                            std::to_string(column) + ": " + std::string(reason)};
}

// Each cached Statement shares ownership of the cache, so by now none is in use and close()
// finalizes what is left.
StatementCache::~StatementCache() {
    close();
}

sqlite3_stmt* StatementCache::take(std::string_view sql) {
    if (closed_) return nullptr;
    for (Entry& entry : entries_) {
        // Texts must match byte for byte; a different space or letter case means another compiled
        // statement.
        if (!entry.in_use && entry.sql == sql) {
            entry.in_use = true;
            entry.last_used = ++uses_;
            return entry.stmt;
        }
    }
    return nullptr;
}

void StatementCache::add(std::string_view sql, sqlite3_stmt* stmt) {
    // Once closed, nothing is recorded. give_back then does not find the statement and finalizes
    // it, so it is not lost.
    if (closed_) return;
    entries_.push_back({std::string(sql), stmt, true, ++uses_});
}

void StatementCache::give_back(sqlite3_stmt* stmt) {
    auto it =
        std::find_if(entries_.begin(), entries_.end(), [stmt](const Entry& e) { return e.stmt == stmt; });
    // Covers a statement that was never recorded and one that comes back after close(). Neither
    // may be kept, since a kept statement would hold the database handle open.
    if (it == entries_.end() || closed_) {
        if (it != entries_.end()) entries_.erase(it);
        sqlite3_finalize(stmt);
        return;
    }
    // The reset ends any read the statement still holds; clearing the
    // bindings drops the copies of bound texts (a whole document, maybe)
    // and the pointers to borrowed ones.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    it->in_use = false;
    evict_beyond_limit();
}

// Drops the idle statements that were taken longest ago until kMaxIdle remain. Those in use do not
// count, so the list itself may be longer. Age runs from the moment of taking, not of return: one
// taken at use 5 and held while others were taken at 6 and 7 is the first to go when it comes
// back.
void StatementCache::evict_beyond_limit() {
    std::size_t idle = 0;
    for (const Entry& entry : entries_)
        idle += entry.in_use ? 0 : 1;
    while (idle > kMaxIdle) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // `idle` is above zero here, so an idle entry is found and `oldest` is valid below.
            if (!it->in_use && (oldest == entries_.end() || it->last_used < oldest->last_used)) oldest = it;
        }
        sqlite3_finalize(oldest->stmt);
        entries_.erase(oldest);
        --idle;
    }
}

void StatementCache::close() {
    // Set first, so that take() and add() do nothing from here on.
    closed_ = true;
    // Those still in use stay known, each finalized as it comes back.
    std::erase_if(entries_, [](const Entry& entry) {
        if (!entry.in_use) sqlite3_finalize(entry.stmt);
        return !entry.in_use;
    });
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      cache_(std::move(other.cache_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

Statement::~Statement() {
    release();
}

// May run twice, as after a move: the pointer is then null, and finalizing null does nothing. The
// statement goes back before cache_ is dropped, because this may be the cache's last owner.
void Statement::release() {
    if (stmt_ != nullptr && cache_) {
        cache_->give_back(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    cache_.reset();
}

Status<SqliteError> Statement::bind(int index, std::string_view text) {
    // The store holds only UTF-8, which its readers insist on: a text that
    // is not goes in with U+FFFD in place of what is not.
    if (!text::is_valid_utf8(text)) {
        // `valid` ends with this call, so SQLite has to copy it even when texts are otherwise
        // borrowed.
        const std::string valid = text::utf8_lossy_wtf8(text);
        return check_bind(db_, sqlite3_bind_text64(stmt_, index, valid.data(), valid.size(), SQLITE_TRANSIENT,
                                                   SQLITE_UTF8));
    }
    // A borrowed text is not copied: its bytes must stay unchanged until the statement has run and
    // its bindings are cleared. Connection::execute meets this, since its arguments outlive its
    // local Statement.
    return check_bind(db_,
                      sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                                          borrow_texts_ ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status<SqliteError> Statement::bind(int index, std::int64_t value) {
    return check_bind(db_, sqlite3_bind_int64(stmt_, index, value));
}

Status<SqliteError> Statement::bind(int index, std::nullopt_t) {
    return check_bind(db_, sqlite3_bind_null(stmt_, index));
}

Status<SqliteError> Statement::bind(int index, const std::optional<std::string>& text) {
    // Only a missing text becomes NULL; an empty string is stored as empty text.
    if (!text) return bind(index, std::nullopt);
    return bind(index, std::string_view(*text));
}

// True means a row is ready to read, false that the statement has finished. The error is taken
// before the reset, while the handle still describes the failed step.
Result<bool, SqliteError> Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    SqliteError error = error_from(db_, rc);
    // A failed step leaves the statement needing a reset before its next use;
    // resetting here also ends any read the statement still held open.
    sqlite3_reset(stmt_);
    return fail(std::move(error));
}

Status<SqliteError> Statement::run() {
    // Stops at the first false. Stepping once more would start the statement over, and an INSERT
    // would run twice.
    while (QV_TRY(step())) {
    }
    return {};
}

void Statement::reset() {
    sqlite3_reset(stmt_);
}

std::string_view Statement::stored_text(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change the
    // byte count. The view points into SQLite's memory and ends with the next step or reset, so
    // callers copy it.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return {bytes != nullptr ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

Result<std::string, SqliteError> Statement::read_text(int column) const {
    // Checked before the text is fetched: SQLite would turn a number into text without complaint,
    // and the type is no longer defined after such a conversion.
    int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_TEXT) return fail(column_type_error(*this, column, type, "TEXT"));
    std::string text(stored_text(column));
    if (!text::is_valid_utf8(text)) {
        return fail(conversion_error(
            column, "TEXT",
            "invalid utf-8 sequence at byte " + std::to_string(text::first_invalid_utf8(text))));
    }
    return text;
}

// Only bad bytes are repaired; a column of another type still fails. The flag tells the caller
// that the returned text differs from the stored one.
Result<Statement::RepairedText, SqliteError> Statement::read_text_repairing(int column) const {
    int type = sqlite3_column_type(stmt_, column);
    if (type != SQLITE_TEXT) return fail(column_type_error(*this, column, type, "TEXT"));
    const std::string_view stored = stored_text(column);
    if (text::is_valid_utf8(stored)) return RepairedText{std::string(stored), false};
    return RepairedText{text::utf8_lossy_wtf8(stored), true};
}

Result<std::optional<std::string>, SqliteError> Statement::read_optional_text(int column) const {
    // Only NULL gives an empty result. A number or blob still fails in read_text.
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::string>{};
    return std::optional<std::string>(QV_TRY(read_text(column)));
}

Result<std::int64_t, SqliteError> Statement::read_int64(int column) const {
    int type = sqlite3_column_type(stmt_, column);
    // Without this check sqlite3_column_int64 would return 0 for a text like 'abc' and cut a REAL
    // 3.7 down to 3.
    if (type != SQLITE_INTEGER) return fail(column_type_error(*this, column, type, "INTEGER"));
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

Result<std::optional<std::int64_t>, SqliteError> Statement::read_optional_int64(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>(QV_TRY(read_int64(column)));
}

std::string Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    // SQLite returns null for an index out of range or when memory runs out, and a std::string
    // cannot be built from null.
    return name != nullptr ? name : "";
}

}  // namespace quorvane::store::sqlite
