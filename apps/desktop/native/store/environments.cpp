#include "apps/desktop/native/store/environments.h"

#include <string>

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {

Status<StoreError> delete_environment_row(sqlite::Connection& db, const text::Uuid& id) {
    const std::string environment = text::to_string(id);
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    QV_TRY(db.execute("DELETE FROM environments WHERE id = ?1", environment));
    QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2", "environment",
                      environment));
    QV_TRY(transaction.commit());
    return {};
}

}  // namespace quorvane::store
