/*
 * Passes the single globals document between its stored text and a list of variables, with the
 * codec on one side and the row statements on the other.
 */
#include "apps/desktop/native/store/globals.h"

#include <optional>
#include <string>

#include "apps/desktop/native/store/document_codec.h"
#include "apps/desktop/native/store/document_rows.h"

namespace quorvane::store {

Result<std::vector<model::Variable>, StoreError> get_globals_doc(sqlite::Connection& db) {
    std::optional<std::string> text = QV_TRY(read_globals_text(db));
    // Nothing saved yet reads as an empty list, not an error.
    if (!text) return std::vector<model::Variable>{};
    return decode_globals(*text);
}

Status<StoreError> put_globals_doc(sqlite::Connection& db, const std::vector<model::Variable>& globals) {
    return write_globals_text(db, encode_globals(globals));
}

}  // namespace quorvane::store
