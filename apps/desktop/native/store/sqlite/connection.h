#pragma once
// One open database handle, closed when the object goes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "apps/desktop/native/store/sqlite/error.h"
#include "apps/desktop/native/store/sqlite/statement.h"
#include "core/base/result.h"

struct sqlite3;

namespace quorvane::store::sqlite {

class Connection {
  public:
    // Read-write, created when missing, URI names accepted, and no mutex inside
    // the library: the program serialises every use of the one connection.
    static Result<Connection, SqliteError> open(const std::string& path);

    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool is_open() const { return db_ != nullptr; }

    // Runs every statement of a batch in order, discarding rows. Only for fixed
    // SQL of our own: a batch takes no bound values.
    Status<SqliteError> execute_batch(const std::string& sql);

    // The same text prepared again is the statement compiled the first
    // time (while that one is not in use), reset and without bindings.
    Result<Statement, SqliteError> prepare(std::string_view sql);

    // One statement with its values bound by position (?1, ?2, ...), stepped to
    // its end; any rows it yields are ignored.
    template <class... Args>
    Status<SqliteError> execute(std::string_view sql, const Args&... args) {
        Statement statement = QV_TRY(prepare(sql));
        QV_TRY(statement.bind_all_borrowed(args...));
        return statement.run();
    }

    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    // True while no transaction is open.
    bool autocommit() const;

    sqlite3* handle() const { return db_; }

    // Checkpoints of the write-ahead log. A commit does not copy the log
    // into the database itself unless the log has grown past
    // kInlineCheckpointPages (a bound on its size for writers nobody
    // checkpoints after); past kCheckpointPages a checkpoint is due, for
    // the caller to run once the work that wrote it has been answered.
    // Takes over the library's own automatic checkpoint; a connection not
    // in WAL mode is never due.
    void defer_checkpoints();
    // Any thread: read without the connection's lock, as a hint.
    bool checkpoint_due() const;
    // Copies what it can of the log into the database (a passive
    // checkpoint); done, nothing is due.
    Status<SqliteError> checkpoint();

    static constexpr int kCheckpointPages = 1000;
    static constexpr int kInlineCheckpointPages = 16000;

  private:
    explicit Connection(sqlite3* db);
    void close();

    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> statements_;
    // The pages in the log after the latest commit, as the library reports
    // them; on the heap so that the hook's pointer survives a move.
    std::unique_ptr<std::atomic<int>> wal_pages_ = std::make_unique<std::atomic<int>>(0);
};

// The error the handle holds after a call returned `code`.
SqliteError error_from(sqlite3* db, int code);

}  // namespace quorvane::store::sqlite
