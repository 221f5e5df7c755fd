#pragma once
// The upload of local changes: every shared document with changes the server
// has not seen is sent, and each answer changes the local tables. Work the
// server refuses is never thrown away: it becomes a conflicted copy, or the
// document goes back to local only, and a conflict says so.

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/engine/pull.h"

namespace quorvane::sync::engine {

// Projects first, then environments, one request at a time. A document that
// cannot be sent for a reason of its own (its stored text or id does not
// read, it is too large, or the server's answer about it alone is a failure,
// concerns_one_document) is a message "{failure} (id {id})" and the others
// are sent all the same; it stays dirty, for the next push. Any other
// failure ends the push, with what was done until then in the report.
boost::asio::awaitable<Status<CacheError>> push_dirty_documents(Client client, Host host, SyncReport& report);

// Sends one row as it was read (PUT with If-Match of its server version, or
// a first POST into its workspace) and applies the answer. A document whose
// answer no client could read back (too_large_to_upload) is not sent: that
// CacheError TooLarge is the result.
boost::asio::awaitable<Status<CacheError>> upload_document(Client client, Host host,
                                                           cache::CachedDocument row, SyncReport& report,
                                                           DocKind kind);

}  // namespace quorvane::sync::engine
