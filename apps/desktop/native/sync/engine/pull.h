#pragma once
// The pull of one document whose local row cannot simply be overwritten: it
// holds work the server has not seen, or the server refused that work.

#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/cache/cached_document.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/sync_host.h"
#include "apps/desktop/native/sync/sync_report.h"
#include "core/json/value.h"
#include "core/server/client/server_client.h"
#include "core/server/records/documents.h"

namespace quorvane::sync::engine {

using Client = std::shared_ptr<server::client::ServerClient>;
using Host = std::shared_ptr<SyncHost>;
using server::records::RemoteDoc;

// The server's copy; none when the server answers that it has none (404).
// Every other failure, a refusal (403) included, is CacheError Server.
boost::asio::awaitable<Result<std::optional<RemoteDoc>, CacheError>> fetch_remote_document(Client client,
                                                                                           DocKind kind,
                                                                                           text::Uuid id);

// Whether the server's copy may be stored as the document `id` of its kind.
// One that does not read back as such a document under that id, that would
// take the place of a document that is not shared, or an environment under
// a project not shared in its workspace is not stored: the report gets a
// message "{failure} (id {id})" for it and the pass goes on. One that would
// replace a document that is not shared names that document, and is a
// shadowed copy of the report too.
Result<bool, CacheError> admit_downloaded_document(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                   const RemoteDoc& remote, SyncReport& report);

// The row's stored text as a JSON value; CacheError Document when it does
// not read.
Result<json::Value, CacheError> read_cached_document(const cache::CachedDocument& row);

// Whether the server's copy is exactly the document the row holds
// (documents_equal), as after an upload that reached the server and whose
// answer was lost. Then there is nothing to keep: the row takes the copy's
// workspace and version and is clean (still dirty when it was edited after
// it was read), and the report counts the upload.
Result<bool, CacheError> take_equal_server_copy(SyncHost& host, DocKind kind,
                                                const cache::CachedDocument& row, const RemoteDoc& remote,
                                                SyncReport& report);

// Fetches the server's copy of a row with local work and hands it to the
// cache: unless take_equal_server_copy takes it, the local work becomes a
// conflicted copy recorded under `reason` and the server's copy takes the
// row's place; without a server copy the document is gone from the server.
// A failed fetch, or a copy refused by admit_downloaded_document, changes
// nothing local: a fetch that failed for this document alone
// (failure_of_pass) is a message of the report, any other failure the
// result.
boost::asio::awaitable<Status<CacheError>> pull_document(Client client, Host host, DocKind kind,
                                                         cache::CachedDocument row, ConflictReason reason,
                                                         SyncReport& report);

// The stored document's top-level "name" text, or empty.
std::string document_name(const cache::CachedDocument& row);

}  // namespace quorvane::sync::engine
