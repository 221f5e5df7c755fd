#pragma once
// Failures that concern one document alone, told by the pass's report as
// that document's (the messages themselves are made in document_failure.h),
// so that the pass goes on with the others and the next pass tries it
// again; and the refusal of a document too large for any client to read
// back once it is on the server.

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/sync/cache/cached_document.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/document_failure.h"
#include "apps/desktop/native/sync/sync_report.h"
#include "core/server/client/server_client.h"
#include "core/server/server_error.h"
#include "core/text/uuid.h"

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

// A document whose download failed with `error`: none when the failure is
// its own (failure_of_pass), which the report then tells as that
// document's, named `name` when it is known; else the failure that ends the
// pass.
boost::asio::awaitable<std::optional<CacheError>> document_not_downloaded(
    std::shared_ptr<server::client::ServerClient> client, SyncReport& report, DocKind kind, text::Uuid id,
    const std::string& name, const server::ServerError& error);

// CacheError TooLarge when the answer that would carry the row's document
// back is past the answers' limit: "{subject} is too large to upload
// ({size}; the limit is 64 MiB)". Nothing is to be sent then.
std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row);

}  // namespace quorvane::sync::engine
