#pragma once
// Failures that concern one document alone: a message of the pass's report
// that names the document, so that the pass goes on with the others and the
// next pass tries it again, and the refusal of a document too large for any
// client to read back once it is on the server.

#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/cache/cached_document.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/document_failure.h"
#include "core/server/client/server_client.h"
#include "core/server/server_error.h"

namespace quorvane::sync::engine {

// How a failed call about one document bears on its pass: none when the
// failure is that document's own, else the failure that ends the pass. An
// answer of the server about it (any error status) or one that could not be
// read is its own, and not signed in, the session refused and the
// credential store end the pass. No answer at all is its own while the
// server still answers a quick call made right after (probe_server_call):
// a worker that crashes on that document closes the connection, a proxy
// drops it, or it is never answered. When that call fails too, the server
// has gone and that failure ends the pass: one call's limit and a probe's
// after the server went, not one limit per document left.
boost::asio::awaitable<std::optional<CacheError>> failure_of_pass(
    std::shared_ptr<server::client::ServerClient> client, const server::ServerError& error);

// CacheError TooLarge when the answer that would carry the row's document
// back is past the answers' limit: "{subject} is too large to upload
// ({size}; the limit is 64 MiB)". Nothing is to be sent then.
std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row);

}  // namespace quorvane::sync::engine
