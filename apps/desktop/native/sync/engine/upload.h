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
// read, it is too large, or its exchange failed for it alone,
// failure_of_pass) is a failed document of the report, "{failure} (id
// {id})", of the upload's step, as is every failure its pulls meet; the
// others are sent all the same and it stays dirty, for the next push. Any
// other failure ends the push, with what was done until then in the report.
boost::asio::awaitable<Status<CacheError>> push_dirty_documents(Client client, Host host, SyncReport& report);

// Sends one row as it was read (PUT with If-Match of its server version, or
// a first POST into its workspace) and applies the answer. A document whose
// answer no client could read back (too_large_to_upload) is not sent: that
// CacheError TooLarge is the result.
boost::asio::awaitable<Status<CacheError>> upload_document(Client client, Host host,
                                                           cache::CachedDocument row, SyncReport& report,
                                                           DocKind kind);

}  // namespace quorvane::sync::engine
