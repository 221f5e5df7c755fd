/*
 * Words a CacheError for display: server errors use their own text, Sqlite and Document put a
 * prefix before error.text, and the other kinds are fixed sentences or a ready message.
 */
#include "apps/desktop/native/sync/cache_error.h"

namespace quorvane::sync {

std::string cache_error_display(const CacheError& error) {
    switch (error.kind) {
        case CacheError::Kind::Server:
            return server::server_error_display(error.server);
        case CacheError::Kind::Sqlite:
            return "local cache error: " + error.text;
        case CacheError::Kind::Document:
            return "invalid cached document: " + error.text;
        case CacheError::Kind::NotFound:
            return "the item was not found in the local cache";
        case CacheError::Kind::AlreadyShared:
            return "this item is already shared";
        case CacheError::Kind::NotShared:
            return "this project is not shared";
        case CacheError::Kind::Unsynced:
            return "this project has changes that are not uploaded yet";
        // No prefix here, since too_large_to_upload already builds the whole sentence, subject and
        // sizes included.
        case CacheError::Kind::TooLarge:
            return error.text;
    }
    // Reached only when kind holds a value outside the enumerators; the switch has no default.
    return {};
}

}  // namespace quorvane::sync
