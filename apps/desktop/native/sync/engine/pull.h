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

// Fetches the server's copy and hands it to the cache: the local work
// becomes a conflicted copy recorded under `reason` and the server's copy
// takes the row's place; without a server copy the document is gone from the
// server. A failed fetch, or a copy refused by admit_downloaded_document,
// changes nothing local.
boost::asio::awaitable<Status<CacheError>> pull_document(Client client, Host host, DocKind kind,
                                                         text::Uuid id, ConflictReason reason,
                                                         SyncReport& report);

// The stored document's top-level "name" text, or empty.
std::string document_name(const cache::CachedDocument& row);

}  // namespace quorvane::sync::engine
