#include "apps/desktop/native/sync/engine/document_failures.h"

#include "apps/desktop/native/sync/engine/pull.h"
#include "core/server/client/typed_calls.h"
#include "core/server/records/answers.h"

namespace quorvane::sync::engine {
namespace {

using server::ServerErrorKind;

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

}  // namespace

boost::asio::awaitable<std::optional<CacheError>> failure_of_pass(
    std::shared_ptr<server::client::ServerClient> client, const server::ServerError& error) {
    if (concerns_one_document(error)) co_return std::nullopt;
    if (error.kind != ServerErrorKind::Offline) co_return CacheError::from_server(error);
    auto probed = co_await server::client::probe_server_call(std::move(client));
    if (probed) co_return std::nullopt;
    co_return CacheError::from_server(std::move(probed).error());
}

std::optional<CacheError> too_large_to_upload(DocKind kind, const cache::CachedDocument& row) {
    const std::uint64_t answer = server::records::document_answer_bytes(row.doc.size());
    if (answer <= server::records::kJsonAnswerLimitBytes) return std::nullopt;
    return CacheError::of(
        CacheError::Kind::TooLarge,
        document_subject(kind, document_name(row)) + " is too large to upload " + answer_limit_text(answer));
}

}  // namespace quorvane::sync::engine
