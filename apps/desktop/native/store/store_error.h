#pragma once
// StoreError: the error of every store operation.

#include <cstdint>
#include <string>
#include <utility>

#include "apps/desktop/native/store/sqlite/error.h"

namespace quorvane::store {

struct StoreError {
    enum class Kind { Sqlite, Document, TooNew };

    Kind kind = Kind::Sqlite;
    sqlite::SqliteError sqlite;  // Sqlite: the library's failure
    std::string document;        // Document: the JSON reader's or writer's text
    std::int64_t found = 0;      // TooNew: the schema version of the file
    std::int64_t supported = 0;  // TooNew: the newest version this program reads

    StoreError() = default;
    // Implicit, so that QV_TRY passes a library failure up as a store error.
    StoreError(sqlite::SqliteError error) : kind(Kind::Sqlite), sqlite(std::move(error)) {}

    static StoreError from_sqlite(sqlite::SqliteError error);
    static StoreError from_document(std::string text);
    static StoreError too_new(std::int64_t found_version, std::int64_t supported_version);

    // "database error: {}", "a stored document is not valid: {}" or
    // "the database was created by a newer Quorvane (schema {}, this version supports {})".
    std::string message() const;

    friend bool operator==(const StoreError&, const StoreError&) = default;
};

}  // namespace quorvane::store
