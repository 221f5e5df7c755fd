#include "apps/desktop/native/sync/cache/transactions.h"

#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::sync::cache {

Result<std::vector<CachedDocument>, SqliteError> cache_transaction_a(Connection& db, DocKind kind,
                                                                     const text::Uuid& id,
                                                                     const text::Uuid& workspace_id,
                                                                     std::int64_t server_version,
                                                                     std::string_view uploaded) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(mark_uploaded(db, kind, id, workspace_id, server_version, uploaded));
    QV_TRY(attach_environments(db, id, workspace_id));
    auto environments = QV_TRY(select_project_environment_rows(db, id));
    QV_TRY(transaction.commit());
    return environments;
}

Status<SqliteError> cache_transaction_b(Connection& db, const text::Uuid& project_id) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(detach_from_workspace(db, project_id));
    return transaction.commit();
}

Status<SqliteError> cache_transaction_c(Connection& db, const text::Uuid& project_id,
                                        const text::Uuid& workspace_id, std::int64_t project_version,
                                        std::string_view project_doc,
                                        const std::vector<server::records::MovedDoc>& moved_environments,
                                        const std::map<text::Uuid, CachedDocument>& local_environments) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    QV_TRY(mark_uploaded(db, DocKind::project, project_id, workspace_id, project_version, project_doc));
    for (const server::records::MovedDoc& moved : moved_environments) {
        const auto local = local_environments.find(moved.id);
        if (local == local_environments.end()) continue;
        const CachedDocument& row = local->second;
        std::int64_t version = moved.version;
        if (row.server_version && *row.server_version + 1 != moved.version) version = *row.server_version;
        QV_TRY(mark_uploaded(db, DocKind::environment, moved.id, workspace_id, version, row.doc));
    }
    return transaction.commit();
}

}  // namespace quorvane::sync::cache
