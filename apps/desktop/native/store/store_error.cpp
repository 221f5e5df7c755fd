/*
 * Builds each kind of store error by setting its kind and the members that kind uses, the rest
 * keeping their defaults, and turns an error into text by switching on that same kind.
 */
#include "apps/desktop/native/store/store_error.h"

#include <utility>

namespace quorvane::store {

StoreError StoreError::from_sqlite(sqlite::SqliteError error) {
    StoreError e;
    e.kind = Kind::Sqlite;
    e.sqlite = std::move(error);
    return e;
}

StoreError StoreError::from_document(std::string text) {
    StoreError e;
    e.kind = Kind::Document;
    e.document = std::move(text);
    return e;
}

StoreError StoreError::too_new(std::int64_t found_version, std::int64_t supported_version) {
    StoreError e;
    e.kind = Kind::TooNew;
    e.found = found_version;
    e.supported = supported_version;
    return e;
}

std::string StoreError::message() const {
    switch (kind) {
        case Kind::Sqlite:
            return "database error: " + sqlite.message;
        case Kind::Document:
            return "a stored document is not valid: " + document;
        case Kind::TooNew:
            return "the database was created by a newer Quorvane (schema " + std::to_string(found) +
                   ", this version supports " + std::to_string(supported) + ")";
    }
    // Reached only when kind holds none of the three enumerators, since each case returns; the
    // text is then empty.
    return {};
}

}  // namespace quorvane::store
