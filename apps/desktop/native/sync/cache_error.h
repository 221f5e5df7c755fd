#pragma once
// CacheError: the one error of the sync engine's work on the local cache, of
// a sync pass, and of the commands that share and move projects.

#include <string>
#include <utility>

#include "apps/desktop/native/store/sqlite/error.h"
#include "core/server/server_error.h"

namespace quorvane::sync {

struct CacheError {
    enum class Kind { Server, Sqlite, Document, NotFound, AlreadyShared, NotShared, Unsynced, TooLarge };

    Kind kind = Kind::NotFound;
    server::ServerError server;  // Server
    // Sqlite: the database's text; Document: the JSON reader's message;
    // TooLarge: the whole message, naming the document and both sizes.
    std::string text;

    static CacheError from_server(server::ServerError error) {
        CacheError e;
        e.kind = Kind::Server;
        e.server = std::move(error);
        return e;
    }
    static CacheError from_sqlite(const store::sqlite::SqliteError& error) {
        return of(Kind::Sqlite, error.message);
    }
    static CacheError document(std::string json_message) {
        return of(Kind::Document, std::move(json_message));
    }
    static CacheError of(Kind kind, std::string text = {}) {
        CacheError e;
        e.kind = kind;
        e.text = std::move(text);
        return e;
    }

    bool is_server(server::ServerErrorKind k) const { return kind == Kind::Server && server.kind == k; }
    friend bool operator==(const CacheError&, const CacheError&) = default;
};

// The server error's own text, "local cache error: {}", "invalid cached
// document: {}", "the item was not found in the local cache", "this item is
// already shared", "this project is not shared", "this project has changes
// that are not uploaded yet", and a too large document's own message.
std::string cache_error_display(const CacheError& error);

}  // namespace quorvane::sync
