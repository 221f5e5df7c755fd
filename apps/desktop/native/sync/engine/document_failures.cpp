/*
 * Sorts failures about one document into those the pass survives and those that end it.
 * failure_of_pass decides, and document_not_downloaded writes to the report only once that
 * decision lets the pass go on. In both, an empty optional means carry on and a value is the error
 * to stop with. too_large_to_upload is a local check made from the row's size, without a server
 * call.
 */
#include "apps/desktop/native/sync/engine/document_failures.h"

#include "apps/desktop/native/sync/engine/pull.h"
#include "core/server/client/typed_calls.h"
#include "core/server/records/answers.h"

namespace quorvane::sync::engine {

boost::asio::awaitable<std::optional<CacheError>> failure_of_pass(
    std::shared_ptr<server::client::ServerClient> client, const server::ServerError& error) {
    if (server::server_answered(error)) co_return std::nullopt;
    if (error.kind != server::ServerErrorKind::Offline) co_return CacheError::from_server(error);
    // Only Offline gets this far, so other errors cost no extra call. If the probe fails too, its
    // error is the one returned, not the original.
    auto probed = co_await server::client::probe_server_call(std::move(client));
    if (probed) co_return std::nullopt;
    co_return CacheError::from_server(std::move(probed).error());
}

boost::asio::awaitable<std::optional<CacheError>> document_not_downloaded(
    std::shared_ptr<server::client::ServerClient> client, SyncReport& report, DocKind kind, text::Uuid id,
    const std::string& name, const server::ServerError& error) {
    if (auto ends = co_await failure_of_pass(std::move(client), error)) co_return ends;
    const std::string id_text = text::to_string(id);
    std::string message = document_failure_message(Transfer::download, kind, name, id_text, error);
    add_document_failure(report, kind, id_text, name, std::move(message));
    co_return std::nullopt;
}

std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row) {
    // What is measured is the answer that would carry the document, computed from the size of the
    // stored text. An answer of exactly the limit still passes.
    const std::uint64_t answer = server::records::document_answer_bytes(row.doc.size());
    if (answer <= server::records::kJsonAnswerLimitBytes) return std::nullopt;
    return CacheError::of(
        CacheError::Kind::TooLarge,
        document_subject(kind, document_name(row)) + " is too large to upload " + answer_limit_text(answer));
}

}  // namespace quorvane::sync::engine
