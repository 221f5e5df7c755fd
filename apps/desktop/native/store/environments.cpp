/*
 * Joins the document codec to the row statements: a read fetches the stored text and decodes it,
 * and a write encodes the model and passes its project id along so the row can take that project's
 * workspace. Single reads and writes open no transaction here, so they can run inside a caller's.
 * Deletion touches two tables and opens its own.
 */
#include "apps/desktop/native/store/environments.h"

#include <string>
#include <utility>

#include "apps/desktop/native/store/document_codec.h"
#include "apps/desktop/native/store/document_rows.h"
#include "apps/desktop/native/store/sqlite/transaction.h"

namespace quorvane::store {

Result<std::optional<model::Environment>, StoreError> get_environment_doc(sqlite::Connection& db,
                                                                          const text::Uuid& id) {
    std::optional<std::string> text = QV_TRY(read_environment_text(db, id));
    // A missing row is a success holding an empty optional, kept apart from a read or decode
    // failure.
    if (!text) return std::optional<model::Environment>{};
    return std::optional<model::Environment>(QV_TRY(decode_environment(*text)));
}

Status<StoreError> put_environment_doc(sqlite::Connection& db, const model::Environment& environment) {
    return write_environment_text(db, environment.id, encode_environment(environment),
                                  environment.project_id);
}

Result<std::vector<model::Environment>, StoreError> list_environment_docs(sqlite::Connection& db,
                                                                          const text::Uuid& project_id) {
    std::vector<StoredDocument> rows = QV_TRY(list_environment_texts(db, project_id));
    std::vector<model::Environment> environments;
    environments.reserve(rows.size());
    for (const StoredDocument& row : rows) {
        auto environment = decode_environment(row.doc);
        if (!environment.ok()) {
            StoreError error = std::move(environment).error();
            // The decoder sees only the text, so the row id is added here to tell the user which
            // environment blocks the list.
            error.document += " (environment " + row.id + ")";
            return fail(std::move(error));
        }
        environments.push_back(std::move(environment).value());
    }
    return environments;
}

Status<StoreError> delete_environment_row(sqlite::Connection& db, const text::Uuid& id) {
    const std::string environment = text::to_string(id);
    sqlite::Transaction transaction = QV_TRY(sqlite::Transaction::begin(db));
    QV_TRY(db.execute("DELETE FROM environments WHERE id = ?1", environment));
    // Owner ids are shared by several scopes in this table, so the scope condition limits the
    // delete to environment values.
    QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2", "environment",
                      environment));
    QV_TRY(transaction.commit());
    return {};
}

}  // namespace quorvane::store
