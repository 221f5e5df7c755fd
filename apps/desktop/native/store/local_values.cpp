#include "apps/desktop/native/store/local_values.h"

#include <utility>

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {

Result<LocalValues, StoreError> load_local_values(sqlite::Connection& db, LocalScope scope,
                                                  std::string_view owner_id) {
    sqlite::Statement statement =
        QV_TRY(db.prepare("SELECT key, value FROM local_values WHERE scope = ?1 AND owner_id = ?2"));
    QV_TRY(statement.bind_all(local_scope_name(scope), owner_id));
    // Values that scripts set were stored as the engine gave them, which
    // an earlier build let through even when they were not UTF-8: they read
    // with U+FFFD in place of the bytes that are not, so that one such value
    // does not make its whole scope unreadable. A key read so yields to the
    // same key stored as it reads, which a later write made.
    LocalValues values;
    while (QV_TRY(statement.step())) {
        auto key = QV_TRY(statement.read_text_repairing(0));
        auto value = QV_TRY(statement.read_text_repairing(1));
        auto [at, added] = values.try_emplace(std::move(key.text), std::move(value.text));
        if (!added && !key.replaced) at->second = std::move(value.text);
    }
    return values;
}

Status<StoreError> replace_local_values(sqlite::Connection& db, LocalScope scope, std::string_view owner_id,
                                        const LocalValues& values) {
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2", local_scope_name(scope),
                      owner_id));
    sqlite::Statement insert =
        QV_TRY(db.prepare("INSERT INTO local_values (scope, owner_id, key, value) VALUES (?1, ?2, ?3, ?4)"));
    for (const auto& [key, value] : values) {
        QV_TRY(insert.bind_all(local_scope_name(scope), owner_id, key, value));
        QV_TRY(insert.run());
        insert.reset();
    }
    QV_TRY(transaction.commit());
    return {};
}

ScopeDiff diff_scope_values(const LocalValues& start, const LocalValues& final_values) {
    ScopeDiff diff;
    for (const auto& [name, value] : final_values) {
        auto found = start.find(name);
        if (found == start.end() || found->second != value) diff.upserts.emplace(name, value);
    }
    for (const auto& [name, value] : start) {
        if (!final_values.contains(name)) diff.removed.push_back(name);
    }
    return diff;
}

}  // namespace quorvane::store
