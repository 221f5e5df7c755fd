#include "apps/desktop/native/store/sqlite/transaction.h"

#include "apps/desktop/native/store/sqlite/connection.h"

namespace quorvane::store::sqlite {

Result<Transaction, SqliteError> Transaction::begin(Connection& connection) {
    QV_TRY(connection.execute("BEGIN DEFERRED"));
    return Transaction(connection);
}

Status<SqliteError> Transaction::commit() {
    QV_TRY(connection_->execute("COMMIT"));
    connection_ = nullptr;
    return {};
}

Transaction::~Transaction() {
    // Some failures (a full disk, an I/O error) make the library roll back by
    // itself; a second ROLLBACK would only fail, so it is skipped then.
    if (connection_ != nullptr && !connection_->autocommit()) {
        (void)connection_->execute("ROLLBACK");
    }
}

}  // namespace quorvane::store::sqlite
