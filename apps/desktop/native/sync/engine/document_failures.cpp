#include "apps/desktop/native/sync/engine/document_failures.h"

#include "apps/desktop/native/sync/engine/pull.h"
#include "core/server/records/answers.h"
#include "core/text/byte_size.h"

namespace quorvane::sync::engine {
namespace {

using server::ServerErrorKind;

std::string subject(DocKind kind, std::string_view name) {
    const std::string_view word = kind == DocKind::project ? "project" : "environment";
    if (name.empty()) return (kind == DocKind::project ? "a " : "an ") + std::string(word);
    std::string out = "the ";
    out.append(word).append(" \"").append(name).append("\"");
    return out;
}

// "({size}; the limit is 64 MiB)": the size when it is known to be past the
// limit, else only that it is.
std::string over_limit(std::optional<std::uint64_t> bytes) {
    const std::string limit = text::byte_size_text(server::records::kJsonAnswerLimitBytes);
    if (!bytes || *bytes <= server::records::kJsonAnswerLimitBytes) return "(more than " + limit + ")";
    return "(" + text::mebibytes_text(*bytes) + "; the limit is " + limit + ")";
}

}  // namespace

bool concerns_one_document(const server::ServerError& error) {
    switch (error.kind) {
        case ServerErrorKind::NotLoggedIn:
        case ServerErrorKind::SessionExpired:
        case ServerErrorKind::Offline:
        case ServerErrorKind::TokenStore:
            return false;
        case ServerErrorKind::VersionConflict:
        case ServerErrorKind::NotFound:
        case ServerErrorKind::Forbidden:
        case ServerErrorKind::Server:
        case ServerErrorKind::Decode:
            return true;
    }
    return false;
}

std::string document_failure_message(Transfer transfer, DocKind kind, std::string_view name,
                                     const text::Uuid& id, const server::ServerError& error) {
    std::string failure = subject(kind, name);
    if (transfer == Transfer::download && error.too_large)
        failure.append(" is too large to download ").append(over_limit(error.declared_length));
    else
        failure
            .append(transfer == Transfer::download ? " could not be downloaded: "
                                                   : " could not be uploaded: ")
            .append(server::server_error_display(error));
    return document_message(failure, text::to_string(id));
}

std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row) {
    const std::uint64_t answer = server::records::document_answer_bytes(row.doc.size());
    if (answer <= server::records::kJsonAnswerLimitBytes) return std::nullopt;
    return CacheError::of(CacheError::Kind::TooLarge, subject(kind, document_name(row)) +
                                                          " is too large to upload " + over_limit(answer));
}

}  // namespace quorvane::sync::engine
