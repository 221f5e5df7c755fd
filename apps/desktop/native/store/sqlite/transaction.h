#pragma once
// A transaction begun with BEGIN DEFERRED; rolled back unless committed.

#include "apps/desktop/native/store/sqlite/error.h"
#include "core/base/result.h"

namespace quorvane::store::sqlite {

class Connection;

class Transaction {
  public:
    static Result<Transaction, SqliteError> begin(Connection& connection);

    Transaction(Transaction&& other) noexcept : connection_(other.connection_) {
        other.connection_ = nullptr;
    }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // After a failed COMMIT the transaction is still open and the destructor
    // rolls it back.
    Status<SqliteError> commit();

  private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    Connection* connection_ = nullptr;
};

}  // namespace quorvane::store::sqlite
