#pragma once
// A prepared statement: values bound by position, stepped row by row, and
// columns read by their storage type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/sqlite/error.h"
#include "core/base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane::store::sqlite {

// The statements one connection has compiled, by their SQL text, so that
// preparing a text again takes its compiled statement instead of parsing
// and planning it anew. A statement is the cache's again, reset and its
// bindings cleared, when its Statement goes; one still in use is never
// handed out twice. Used, like its connection, by one thread at a time.
class StatementCache {
  public:
    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // An idle statement compiled from exactly this text, now in use; null
    // when there is none.
    sqlite3_stmt* take(std::string_view sql);
    // A statement just compiled from `sql`, in use.
    void add(std::string_view sql, sqlite3_stmt* stmt);
    // Back from use: kept for the next take, or finalized once the cache
    // is closed or was never given it.
    void give_back(sqlite3_stmt* stmt);
    // Finalizes every idle statement; those still in use are finalized as
    // they come back. Before the connection closes.
    void close();

  private:
    // Idle ones beyond this many are finalized, the least recently used
    // first: the program's statements are a fixed set, well below it.
    static constexpr std::size_t kMaxIdle = 64;
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
        bool in_use;
        std::uint64_t last_used;
    };
    void evict_beyond_limit();

    std::vector<Entry> entries_;
    std::uint64_t uses_ = 0;
    bool closed_ = false;
};

class Statement {
  public:
    Statement() = default;
    // Owned alone: finalized when it goes.
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    // The cache's: given back to it when it goes.
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementCache> cache)
        : db_(db), stmt_(stmt), cache_(std::move(cache)) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1. Texts are copied by the library
    // (unless bound by bind_all_borrowed).
    Status<SqliteError> bind(int index, std::string_view text);
    Status<SqliteError> bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Status<SqliteError> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Status<SqliteError> bind(int index, std::int64_t value);
    Status<SqliteError> bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Status<SqliteError> bind(int index, std::nullopt_t);
    Status<SqliteError> bind(int index, const std::optional<std::string>& text);

    // Binds ?1, ?2, ... to the arguments in order.
    template <class... Args>
    Status<SqliteError> bind_all(const Args&... args) {
        int index = 0;
        Status<SqliteError> status;
        ((status.ok() ? (void)(status = bind(++index, args)) : (void)0), ...);
        return status;
    }
    // The same, but the library reads the texts where they are instead of
    // copying them: only for a statement stepped to its end while the
    // arguments live. A document of many megabytes is not copied once more.
    template <class... Args>
    Status<SqliteError> bind_all_borrowed(const Args&... args) {
        borrow_texts_ = true;
        Status<SqliteError> status = bind_all(args...);
        borrow_texts_ = false;
        return status;
    }

    // True when a row is ready to be read, false when the statement is done.
    Result<bool, SqliteError> step();
    // Steps to the end, ignoring any rows.
    Status<SqliteError> run();
    // Makes the statement ready to step again; bindings stay.
    void reset();

    // Column readers fail, rather than convert, when the stored type differs:
    // the library would silently turn NULL into "" and 7 into "7".
    Result<std::string, SqliteError> read_text(int column) const;
    // A text column that may hold bytes that are not UTF-8 (written by an
    // earlier build, which let them through): read with U+FFFD in their
    // place, rather than failing.
    struct RepairedText {
        std::string text;
        bool replaced = false;  // the stored bytes were not UTF-8
    };
    Result<RepairedText, SqliteError> read_text_repairing(int column) const;
    // NULL gives nothing; any other non-text type fails.
    Result<std::optional<std::string>, SqliteError> read_optional_text(int column) const;
    Result<std::int64_t, SqliteError> read_int64(int column) const;
    Result<std::optional<std::int64_t>, SqliteError> read_optional_int64(int column) const;

    // The library's text of the statement, for error messages.
    std::string column_name(int column) const;

  private:
    void release();
    std::string_view stored_text(int column) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<StatementCache> cache_;
    bool borrow_texts_ = false;
};

// The failure of a column whose value could not be turned into what the
// reader needs (a UUID, say); `reason` is the converter's text.
SqliteError conversion_error(int column, std::string_view type_name, std::string_view reason);

}  // namespace quorvane::store::sqlite
