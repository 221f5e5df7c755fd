#include "apps/desktop/native/sync/engine/upload.h"

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/engine/document_equality.h"
#include "core/json/text_reader.h"
#include "core/server/client/typed_calls.h"

namespace quorvane::sync::engine {
namespace {

using server::ServerError;
using server::ServerErrorKind;

Result<json::Value, CacheError> read_document(const cache::CachedDocument& row) {
    auto value = json::parse_value(row.doc);
    if (!value) return fail(CacheError::document(value.error().text()));
    return std::move(value).value();
}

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

// A first upload answered "alreadyExists": an earlier upload of it may have
// reached the server with its answer lost.
boost::asio::awaitable<Status<CacheError>> check_already_exists(Client client, Host host,
                                                                const cache::CachedDocument& row,
                                                                SyncReport& report, DocKind kind) {
    QV_CO_TRY(auto remote, co_await fetch_remote_document(client, kind, row.id));
    if (!remote)
        co_return cache::with_app_state_db(*host, kind, row.id, std::nullopt,
                                           ConflictReason::version_conflict, report);
    QV_CO_TRY(const bool admitted, admit_downloaded_document(*host, kind, row.id, *remote, report));
    if (!admitted) co_return Unit{};
    QV_CO_TRY(const json::Value local, read_document(row));
    if (!documents_equal(local, remote->doc))
        co_return cache::with_app_state_db(*host, kind, row.id, remote, ConflictReason::version_conflict,
                                           report);
    auto marked = cache::with_app_state_db_g(*host, kind, row, remote->workspace_id, remote->version);
    if (!marked) co_return marked;
    ++report.uploaded;
    co_return Unit{};
}

}  // namespace

boost::asio::awaitable<Status<CacheError>> upload_document(Client client, Host host,
                                                           cache::CachedDocument row, SyncReport& report,
                                                           DocKind kind) {
    if (!row.workspace_id) co_return Unit{};
    QV_CO_TRY(json::Value document, read_document(row));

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

    const ServerError& error = answer.error();
    switch (error.kind) {
        case ServerErrorKind::VersionConflict:
            co_return co_await pull_document(client, host, kind, row.id, ConflictReason::version_conflict,
                                             report);
        case ServerErrorKind::Server:
            if (error.status != 409) break;
            if (!row.server_version && error.code == "alreadyExists")
                co_return co_await check_already_exists(client, host, row, report, kind);
            co_return co_await pull_document(client, host, kind, row.id, ConflictReason::version_conflict,
                                             report);
        case ServerErrorKind::NotFound:
            co_return co_await pull_document(client, host, kind, row.id, ConflictReason::deleted_on_server,
                                             report);
        case ServerErrorKind::Forbidden:
            if (row.server_version)
                co_return co_await pull_document(client, host, kind, row.id, ConflictReason::forbidden,
                                                 report);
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

boost::asio::awaitable<Status<CacheError>> push_dirty_documents(Client client, Host host,
                                                                SyncReport& report) {
    for (const DocKind kind : {DocKind::project, DocKind::environment}) {
        QV_CO_TRY(cache::DirtyRows dirty,
                  cache::as_cache_error(cache::db_select_dirty_shared_rows(*host, kind)));
        for (const cache::UnreadableRow& unreadable : dirty.unreadable)
            report.messages.push_back(document_message(
                cache_error_display(CacheError::from_sqlite(unreadable.error)), unreadable.id));
        for (cache::CachedDocument& row : dirty.rows) {
            const std::string id = text::to_string(row.id);
            auto sent = co_await upload_document(client, host, std::move(row), report, kind);
            if (sent) continue;
            const CacheError& error = sent.error();
            // A document of its own that cannot be sent must not hold back
            // every document after it, pass after pass.
            if (error.kind == CacheError::Kind::Document || error.is_server(ServerErrorKind::Forbidden)) {
                report.messages.push_back(document_message(cache_error_display(error), id));
                continue;
            }
            co_return fail(std::move(sent).error());
        }
    }
    co_return Unit{};
}

}  // namespace quorvane::sync::engine
