#pragma once
// Failures that concern one document alone: a message of the pass's report
// that names the document, so that the pass goes on with the others and the
// next pass tries it again, and the refusal of a document too large for any
// client to read back once it is on the server.

#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/native/sync/cache/cached_document.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "apps/desktop/native/sync/sync_report.h"
#include "core/server/server_error.h"

namespace quorvane::sync::engine {

// Whether a failed call concerns only the document it was about: an answer
// of the server for it, or one that could not be read. The server
// unreachable, the session refused and the credential store concern the
// whole pass.
bool concerns_one_document(const server::ServerError& error);

enum class Transfer { download, upload };

// "{subject} could not be downloaded: {error} (id {id})" (or "uploaded"),
// and for a download past the answers' limit "{subject} is too large to
// download ({size}; the limit is 64 MiB) (id {id})"; the subject is `the
// project "Orders"`, or `a project` when the name is not known.
std::string document_failure_message(Transfer transfer, DocKind kind, std::string_view name,
                                     const text::Uuid& id, const server::ServerError& error);

// CacheError TooLarge when the answer that would carry the row's document
// back is past the answers' limit: "{subject} is too large to upload
// ({size}; the limit is 64 MiB)". Nothing is to be sent then.
std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row);

}  // namespace quorvane::sync::engine
