#pragma once
// The failure of one call into the database library: its result code and text.

#include <string>

namespace quorvane::store::sqlite {

struct SqliteError {
    int code = 0;  // primary or extended SQLite result code
    std::string message;
    friend bool operator==(const SqliteError&, const SqliteError&) = default;
};

}  // namespace quorvane::store::sqlite
