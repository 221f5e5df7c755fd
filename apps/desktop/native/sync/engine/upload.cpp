#include "apps/desktop/native/sync/engine/upload.h"

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/engine/document_failures.h"
#include "core/server/client/typed_calls.h"

namespace quorvane::sync::engine {
namespace {

using server::ServerError;
using server::ServerErrorKind;

SyncConflict forbidden_first_upload(DocKind kind, const cache::CachedDocument& row) {
    SyncConflict conflict;
    conflict.id = text::new_uuid_v7();
    conflict.kind = kind;
    conflict.item_id = row.id;
    conflict.name = document_name(row);
    conflict.reason = ConflictReason::forbidden;
    conflict.at = text::now_utc();
    return conflict;
}

}  // namespace

boost::asio::awaitable<Status<CacheError>> upload_document(Client client, Host host,
                                                           cache::CachedDocument row, SyncReport& report,
                                                           DocKind kind) {
    if (!row.workspace_id) co_return Unit{};
    if (auto too_large = too_large_to_upload(kind, row)) co_return fail(std::move(*too_large));
    QV_CO_TRY(json::Value document, read_cached_document(row));

    Result<RemoteDoc, ServerError> answer = fail(ServerError{});
    if (row.server_version)
        answer = co_await server::client::update_document_call(client, kind, row.id, *row.server_version,
                                                               std::move(document));
    else
        answer = co_await server::client::create_document_in_workspace(client, *row.workspace_id, kind,
                                                                       std::move(document));
    if (answer) {
        auto marked = cache::with_app_state_db_g(*host, kind, row, answer->workspace_id, answer->version);
        if (!marked) co_return marked;
        ++report.uploaded;
        co_return Unit{};
    }

    // A version conflict, any other 409, a 404 and a viewer's refusal of a
    // later upload go to the pull, which keeps no copy when the server holds
    // exactly our text: an earlier upload of it may have reached the server
    // with its answer lost, which a first upload is told as "alreadyExists"
    // and a later one as a version conflict.
    const ServerError& error = answer.error();
    switch (error.kind) {
        case ServerErrorKind::Server:
            if (error.status != 409) break;
            [[fallthrough]];
        case ServerErrorKind::VersionConflict:
            co_return co_await pull_document(client, host, kind, std::move(row),
                                             ConflictReason::version_conflict, report);
        case ServerErrorKind::NotFound:
            co_return co_await pull_document(client, host, kind, std::move(row),
                                             ConflictReason::deleted_on_server, report);
        case ServerErrorKind::Forbidden:
            if (row.server_version)
                co_return co_await pull_document(client, host, kind, std::move(row),
                                                 ConflictReason::forbidden, report);
            {
                QV_CO_TRY(const bool unshared, cache::with_app_state_db_f(*host, kind, row));
                if (unshared) report.conflicts.push_back(forbidden_first_upload(kind, row));
            }
            co_return Unit{};
        default:
            break;
    }
    co_return fail(CacheError::from_server(std::move(answer).error()));
}

namespace {

boost::asio::awaitable<Status<CacheError>> push_kinds(Client client, Host host, SyncReport& report) {
    for (const DocKind kind : {DocKind::project, DocKind::environment}) {
        QV_CO_TRY(cache::DirtyRows dirty,
                  cache::as_cache_error(cache::db_select_dirty_shared_rows(*host, kind)));
        for (const cache::UnreadableRow& unreadable : dirty.unreadable)
            add_document_failure(
                report, kind, unreadable.id, "",
                document_message(cache_error_display(CacheError::from_sqlite(unreadable.error)),
                                 unreadable.id));
        for (cache::CachedDocument& row : dirty.rows) {
            const text::Uuid id = row.id;
            const std::string id_text = text::to_string(id);
            auto sent = co_await upload_document(client, host, std::move(row), report, kind);
            if (sent) continue;
            const CacheError& error = sent.error();
            // A document of its own that cannot be sent must not hold back
            // every document after it, pass after pass.
            if (error.kind == CacheError::Kind::Document || error.kind == CacheError::Kind::TooLarge) {
                add_document_failure(report, kind, id_text, "",
                                     document_message(cache_error_display(error), id_text));
                continue;
            }
            if (error.kind != CacheError::Kind::Server) co_return fail(std::move(sent).error());
            if (auto ends = co_await failure_of_pass(client, error.server)) co_return fail(std::move(*ends));
            // Named as the user knows it; read again, since the row was sent on.
            QV_CO_TRY(const auto stored, cache::as_cache_error(cache::db_select_cached_row(*host, kind, id)));
            const std::string known = stored ? document_name(*stored) : "";
            add_document_failure(
                report, kind, id_text, known,
                document_failure_message(Transfer::upload, kind, known, id_text, error.server));
        }
    }
    co_return Unit{};
}

}  // namespace

boost::asio::awaitable<Status<CacheError>> push_dirty_documents(Client client, Host host,
                                                                SyncReport& report) {
    const std::size_t before = report.failed.size();
    Status<CacheError> done = co_await push_kinds(std::move(client), std::move(host), report);
    // What the upload met, its pulls' downloads included, the next upload
    // meets again, or is over.
    for (std::size_t i = before; i < report.failed.size(); ++i)
        report.failed[i].step = DocumentFailure::Step::upload;
    co_return done;
}

}  // namespace quorvane::sync::engine
