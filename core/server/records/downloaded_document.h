#pragma once
// The check of a document the server sent before the store takes it in.
// The store reads its rows with the document readers and lists them all or
// none, and the interface saves a project under the id inside it: a stored
// document that does not read hides every project, and one that carries
// another id is saved over the document of that id.

#include <optional>
#include <string>

#include "core/server/records/documents.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

// What is wrong with `remote` as the document of kind `kind` with id `id`
// (the id it was listed or asked for), or none. Its compact text must read
// as a project or environment document, and both the record and the
// document must carry `id`. "invalid server document: {}" with the
// reader's message, or with "it names the id {}" and the other id.
std::optional<std::string> downloaded_document_fault(DocKind kind, const text::Uuid& id,
                                                     const RemoteDoc& remote);

}  // namespace quorvane::server::records
