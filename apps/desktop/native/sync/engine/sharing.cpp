#include "apps/desktop/native/sync/engine/sharing.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/engine/document_equality.h"
#include "apps/desktop/native/sync/engine/document_failures.h"
#include "apps/desktop/native/sync/engine/pull.h"
#include "apps/desktop/native/sync/engine/upload.h"
#include "core/json/text_reader.h"
#include "core/server/client/typed_calls.h"
#include "core/server/records/downloaded_document.h"

namespace quorvane::sync::engine {
namespace {

using cache::CachedDocument;
using server::ServerError;
using server::ServerErrorKind;

constexpr std::string_view kAlreadyExists = "alreadyExists";
constexpr std::string_view kDifferentCopy =
    "a different version of this project already exists on the server";

bool already_exists(const ServerError& error) {
    return error.kind == ServerErrorKind::Server && error.status == 409 && error.code == kAlreadyExists;
}

// The server's copy when it is exactly ours in the chosen workspace.
boost::asio::awaitable<Result<RemoteDoc, CacheError>> take_existing_copy(Client client, text::Uuid project_id,
                                                                         text::Uuid workspace_id,
                                                                         const json::Value& local) {
    auto existing = co_await server::client::get_document_call(client, DocKind::project, project_id);
    if (!existing) co_return fail(CacheError::from_server(std::move(existing).error()));
    if (existing->workspace_id != workspace_id || !documents_equal(existing->doc, local))
        co_return fail(CacheError::from_server(
            ServerError::server(std::string(kAlreadyExists), std::string(kDifferentCopy), 409)));
    co_return std::move(existing).value();
}

bool unsynced(const CachedDocument& row) {
    return row.dirty || !row.server_version;
}

}  // namespace

boost::asio::awaitable<Result<RemoteDoc, CacheError>> share_project(Client client, Host host,
                                                                    text::Uuid project_id,
                                                                    text::Uuid workspace_id) {
    QV_CO_TRY(const cache::ProjectWithEnvironments read,
              cache::as_cache_error(cache::db_select_project_with_environments(*host, project_id)));
    const std::optional<CachedDocument>& row = read.project;
    if (!row) co_return fail(CacheError::of(CacheError::Kind::NotFound));
    if (row->workspace_id) co_return fail(CacheError::of(CacheError::Kind::AlreadyShared));
    // Nothing goes to the server that no client could read back from it:
    // neither the project nor an environment that would go up with it.
    if (auto too_large = too_large_to_upload(DocKind::project, *row)) co_return fail(std::move(*too_large));
    for (const CachedDocument& environment : read.environments)
        if (auto too_large = too_large_to_upload(DocKind::environment, environment))
            co_return fail(std::move(*too_large));
    QV_CO_TRY(const json::Value local, read_cached_document(*row));

    RemoteDoc copy;
    auto created =
        co_await server::client::create_document_in_workspace(client, workspace_id, DocKind::project, local);
    if (created) {
        copy = std::move(created).value();
    } else if (already_exists(created.error())) {
        QV_CO_TRY(copy, co_await take_existing_copy(client, project_id, workspace_id, local));
    } else if (created.error().kind == ServerErrorKind::Decode) {
        // A success whose answer did not read: the server took the project,
        // and its copy, when it is ours, is the share's.
        auto existing = co_await take_existing_copy(client, project_id, workspace_id, local);
        if (!existing) co_return fail(CacheError::from_server(std::move(created).error()));
        copy = std::move(existing).value();
    } else {
        co_return fail(CacheError::from_server(std::move(created).error()));
    }
    // The command answers this copy and the interface saves it under the id
    // inside it, so it must be this very project.
    if (auto fault = server::records::downloaded_document_fault(DocKind::project, project_id, copy))
        co_return fail(CacheError::from_server(ServerError::decode(std::move(*fault))));

    QV_CO_TRY(const std::vector<CachedDocument> environments,
              cache::as_cache_error(cache::db_cache_transaction_a(
                  *host, DocKind::project, project_id, copy.workspace_id, copy.version, row->doc)));
    SyncReport report;  // conflicts of the uploads are the next pass's to report
    for (const CachedDocument& environment : environments) {
        if (!environment.dirty) continue;
        auto uploaded = co_await upload_document(client, host, environment, report, DocKind::environment);
        if (uploaded) continue;
        // The share itself is done; the next pass uploads the rest, or says
        // why one (grown too large since the check) cannot go.
        if (uploaded.error().kind == CacheError::Kind::TooLarge) continue;
        if (uploaded.error().kind == CacheError::Kind::Server) break;
        co_return fail(std::move(uploaded).error());
    }
    co_return copy;
}

boost::asio::awaitable<Status<CacheError>> move_shared_project(Client client, Host host,
                                                               text::Uuid project_id,
                                                               text::Uuid workspace_id) {
    QV_CO_TRY(const cache::SharedProject first, cache::with_app_state_db_c(*host, project_id));
    SyncReport report;
    if (first.project.dirty) {
        QV_CO_TRY([[maybe_unused]] const Unit uploaded,
                  co_await upload_document(client, host, first.project, report, DocKind::project));
    }
    for (const CachedDocument& environment : first.environments) {
        if (!environment.dirty) continue;
        QV_CO_TRY([[maybe_unused]] const Unit uploaded,
                  co_await upload_document(client, host, environment, report, DocKind::environment));
    }
    if (!report.conflicts.empty()) co_return fail(CacheError::of(CacheError::Kind::Unsynced));

    QV_CO_TRY(const cache::SharedProject second, cache::with_app_state_db_c(*host, project_id));
    std::map<text::Uuid, CachedDocument> environments;
    for (const CachedDocument& environment : second.environments)
        environments.emplace(environment.id, environment);
    if (unsynced(second.project)) co_return fail(CacheError::of(CacheError::Kind::Unsynced));
    for (const auto& [id, environment] : environments)
        if (unsynced(environment)) co_return fail(CacheError::of(CacheError::Kind::Unsynced));

    auto moved = co_await server::client::move_project_call(client, project_id, workspace_id);
    if (!moved) co_return fail(CacheError::from_server(std::move(moved).error()));
    co_return cache::with_app_state_db_e(*host, project_id, moved->workspace_id, moved->version,
                                         second.project.doc, moved->environments, environments);
}

boost::asio::awaitable<Status<CacheError>> unshare_project(Client client, Host host, text::Uuid project_id) {
    QV_CO_TRY([[maybe_unused]] const cache::SharedProject shared,
              cache::with_app_state_db_c(*host, project_id));
    // Dirty before the server lets go: should the rows then fail to be
    // detached, they still name the old workspace, and a pass would delete
    // clean ones as gone from the server, with no copy of them anywhere.
    QV_CO_TRY(const std::vector<cache::DirtyFlag> flags,
              cache::as_cache_error(cache::db_mark_project_dirty(*host, project_id)));
    auto deleted = co_await server::client::delete_remote_document(client, DocKind::project, project_id);
    if (!deleted && deleted.error().kind != ServerErrorKind::NotFound) {
        // The server keeps the project: the rows are as shared as before.
        (void)cache::db_restore_dirty_flags(*host, flags);
        co_return fail(CacheError::from_server(std::move(deleted).error()));
    }
    co_return cache::as_cache_error(cache::db_cache_transaction_b(*host, project_id));
}

}  // namespace quorvane::sync::engine
