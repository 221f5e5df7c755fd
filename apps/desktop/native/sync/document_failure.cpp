/*
 * Builds the messages for a single document that could not be transferred.
 * document_failure_message starts from document_subject, adds the reason and ends with
 * document_message, which is given the id. with_document_name works on a finished message and
 * relies on document_subject's exact unnamed wording to find the part to replace.
 */
#include "apps/desktop/native/sync/document_failure.h"

#include "apps/desktop/native/sync/sync_report.h"
#include "core/server/records/answers.h"
#include "core/text/byte_size.h"

namespace quorvane::sync {
std::string answer_limit_text(std::optional<std::uint64_t> bytes) {
    const std::string limit = text::byte_size_text(server::records::kJsonAnswerLimitBytes);
    // A size equal to the limit counts as not past it, so it gets the same wording as an unknown
    // size.
    if (!bytes || *bytes <= server::records::kJsonAnswerLimitBytes) return "(more than " + limit + ")";
    return "(" + text::mebibytes_text(*bytes) + "; the limit is " + limit + ")";
}

std::string document_subject(DocKind kind, std::string_view name) {
    const std::string_view word = kind == DocKind::project ? "project" : "environment";
    if (name.empty()) return (kind == DocKind::project ? "a " : "an ") + std::string(word);
    std::string out = "the ";
    out.append(word).append(" \"").append(name).append("\"");
    return out;
}

std::string document_failure_message(Transfer transfer, DocKind kind, std::string_view name,
                                     std::string_view id, const server::ServerError& error) {
    std::string failure = document_subject(kind, name);
    // Only downloads get this wording; an upload whose error has too_large set falls through to
    // the general text below.
    if (transfer == Transfer::download && error.too_large)
        return document_message(
            failure.append(" is too large to download ").append(answer_limit_text(error.declared_length)),
            id);
    failure.append(transfer == Transfer::download ? " could not be downloaded: "
                                                  : " could not be uploaded: ");
    if (error.kind == server::ServerErrorKind::Offline)
        failure.append("no answer from the server");
    else
        failure.append(server::server_error_display(error));
    return document_message(failure, id);
}

std::string with_document_name(DocKind kind, std::string_view name, std::string message) {
    const std::string unnamed = document_subject(kind, "") + " ";
    if (name.empty() || !message.starts_with(unnamed)) return message;
    // The prefix "a project " has 10 characters and the cut is made at 9, so its trailing space is
    // kept and "a project could not…" becomes "the project "Orders" could not…".
    return document_subject(kind, name) + message.substr(unnamed.size() - 1);
}

}  // namespace quorvane::sync
