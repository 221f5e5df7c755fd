#pragma once
// Failures of one document that do not end a pass: how they are worded, and
// what the status keeps of them until they are over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/server/records/documents.h"
#include "core/server/server_error.h"

namespace quorvane::sync {

using server::records::DocKind;

enum class Transfer { download, upload };

// `the project "Orders"`, or `a project` when the name is not known.
std::string document_subject(DocKind kind, std::string_view name);

// "{subject} could not be downloaded: {error} (id {id})" (or "uploaded"),
// where no answer at all is "no answer from the server" (the server was
// there for other calls, so "server unreachable" would mislead); for a
// download past the answers' limit "{subject} is too large to download
// ({size}; the limit is 64 MiB) (id {id})".
std::string document_failure_message(Transfer transfer, DocKind kind, std::string_view name,
                                     std::string_view id, const server::ServerError& error);

// "({size}; the limit is 64 MiB)" for a size past the answers' limit, and
// "(more than 64 MiB)" when the size is not known to be past it.
std::string answer_limit_text(std::optional<std::uint64_t> bytes);

// `message`, made without the document's name, with its subject named; any
// other message unchanged.
std::string with_document_name(DocKind kind, std::string_view name, std::string message);

// A document a pass could not bring in or send, and went on: its place among
// the pass's messages. The status keeps it until a later pass is over with
// that document, whatever else happens meanwhile.
struct DocumentFailure {
    // The step that met it: the upload of local changes (with the pulls of
    // server copies its refusals lead to), or the listings and downloads.
    enum class Step { upload, download };
    Step step = Step::download;
    DocKind kind = DocKind::project;
    std::string id;    // as its message names it
    std::string name;  // the listing's or the row's; empty when not known
    std::size_t message = 0;
    friend bool operator==(const DocumentFailure&, const DocumentFailure&) = default;
};

}  // namespace quorvane::sync
