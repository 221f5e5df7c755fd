/*
 * Carries out one command of the sync loop as a coroutine and returns what it did.
 * run_sync_command chooses the steps: a tick uploads, a full sync uploads and then goes through
 * sync_workspaces, which runs sync_kind once per document kind, and a change notice goes to
 * sync_document alone. One SyncReport is passed by reference through the steps, so work done
 * before a failure is still in the outcome. Trouble with a single document ends up in that report
 * and the pass continues, while a failed Status unwinds to run_sync_command and ends it.
 */
#include "apps/desktop/native/sync/engine/sync_pass.h"

#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/engine/document_failures.h"
#include "apps/desktop/native/sync/engine/upload.h"
#include "core/server/client/typed_calls.h"

namespace quorvane::sync::engine {
namespace {

using server::ServerError;
using server::ServerErrorKind;
using server::records::DocSummary;

// Folds the bytes into a base-131 number that wraps on overflow: trailing bytes 1 and 2 after
// zeros give 1 * 131 + 2 = 133. Equal ids therefore hash equally, as the set and the map below
// require.
struct UuidHash {
    std::size_t operator()(const text::Uuid& id) const noexcept {
        std::size_t h = 0;
        for (std::uint8_t b : id.bytes)
            h = h * 131 + b;
        return h;
    }
};
using IdSet = std::unordered_set<text::Uuid, UuidHash>;

// Turns a server failure into the CacheError the callers return, so that QV_CO_TRY can pass it on.
// Error and value are moved out of the argument.
template <class T>
Result<T, CacheError> from_server(Result<T, ServerError> result) {
    if (!result) return fail(CacheError::from_server(std::move(result).error()));
    return std::move(result).value();
}

// Both kinds mean this user has no access to what was asked for. sync_kind applies this to a whole
// listing, sync_document to a single document.
bool skips_workspace(const ServerError& error) {
    return error.kind == ServerErrorKind::NotFound || error.kind == ServerErrorKind::Forbidden;
}

using Listing = Result<std::vector<DocSummary>, ServerError>;

// Every listing of one kind at once, the answers in the workspaces' order.
boost::asio::awaitable<std::vector<Listing>> list_all(
    Client client, const std::vector<server::records::Workspace>& workspaces, DocKind kind) {
    std::vector<Listing> out;
    if (workspaces.empty()) co_return out;
    const auto executor = co_await boost::asio::this_coro::executor;
    using Op = decltype(boost::asio::co_spawn(
        executor, server::client::fetch_workspace_documents(client, {}, kind), boost::asio::deferred));
    // The element type comes from an unevaluated co_spawn, which sends nothing. The deferred
    // operations start only when the group is launched below, and that is what lets the listings
    // run side by side.
    std::vector<Op> ops;
    ops.reserve(workspaces.size());
    for (const auto& workspace : workspaces)
        ops.push_back(boost::asio::co_spawn(
            executor, server::client::fetch_workspace_documents(client, workspace.id, kind),
            boost::asio::deferred));
    // The results are indexed by launch position, not by completion: if the third call ends first,
    // its answer is still listings[2]. sync_kind relies on this when it pairs answers[i] with
    // workspaces[i].
    auto [order, failures, listings] =
        co_await boost::asio::experimental::make_parallel_group(std::move(ops))
            .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
    (void)order;
    for (std::size_t i = 0; i < listings.size(); ++i) {
        // Holds an exception thrown inside the call; a ServerError is an ordinary value of the
        // listing and is judged by sync_kind.
        if (failures[i]) std::rethrow_exception(failures[i]);
        out.push_back(std::move(listings[i]));
    }
    co_return out;
}

// A listed document whose stored copy is not the listed version.
boost::asio::awaitable<Status<CacheError>> bring_listed(Client client, Host host, DocKind kind,
                                                        const DocSummary& listed,
                                                        const cache::CachedDocument* row,
                                                        SyncReport& report) {
    // Applies to a dirty row too: at the listed version its edit is merely waiting for upload. A
    // row without a server version never matches and goes on.
    if (row && row->server_version == listed.version) co_return Unit{};
    if (row && row->dirty)
        co_return co_await pull_document(client, host, kind, *row, ConflictReason::version_conflict, report);
    auto fetched = co_await server::client::get_document_call(client, kind, listed.id);
    if (!fetched) {
        // The row stays as it was, and the next pass asks again.
        if (auto ends = co_await document_not_downloaded(client, report, kind, listed.id, listed.name,
                                                         fetched.error()))
            co_return fail(std::move(*ends));
        co_return Unit{};
    }
    const RemoteDoc& remote = *fetched;
    // Must come before the store: a refused copy leaves the row untouched. The listed id is passed
    // beside the copy, since the copy may name a different one.
    QV_CO_TRY(const bool admitted, admit_downloaded_document(*host, kind, listed.id, remote, report));
    if (!admitted) co_return Unit{};
    // The fetch suspended this coroutine, so the row may have been edited since it was read. The
    // store is therefore conditional, and only a copy it really wrote counts as pulled.
    QV_CO_TRY(const bool written,
              cache::as_cache_error(cache::db_store_remote_if_clean(*host, kind, remote)));
    if (written) ++report.pulled;
    co_return Unit{};
}

// Collects all listings of one kind before changing a row. A listing that fails for another reason
// than access ends the step here, because removals judged by an incomplete remote_ids would drop
// documents the server still has.
boost::asio::awaitable<Status<CacheError>> sync_kind(
    Client client, Host host, DocKind kind, const std::vector<server::records::Workspace>& workspaces,
    const IdSet& workspace_ids, SyncReport& report) {
    // A listing may name a document twice, or two listings one document: it
    // is brought in once a pass.
    IdSet handled;
    const std::vector<Listing> answers = co_await list_all(client, workspaces, kind);
    // Points into answers, which must stay alive and unchanged until the last loop is done.
    std::vector<std::pair<text::Uuid, const std::vector<DocSummary>*>> listed;
    IdSet remote_ids;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (!answers[i]) {
            // The workspace stays out of listed but is still in workspace_ids, so neither loop
            // below removes its rows.
            if (skips_workspace(answers[i].error())) continue;
            co_return fail(CacheError::from_server(answers[i].error()));
        }
        listed.emplace_back(workspaces[i].id, &answers[i].value());
        for (const DocSummary& summary : answers[i].value())
            remote_ids.insert(summary.id);
    }

    // Workspaces the user no longer sees: what they held goes, unless it now
    // lives in a workspace that is still listed.
    QV_CO_TRY(const auto cached_ids, cache::as_cache_error(cache::db_cached_workspace_ids(*host, kind)));
    for (const text::Uuid& cached : cached_ids) {
        if (workspace_ids.contains(cached)) continue;
        QV_CO_TRY(const auto rows,
                  cache::as_cache_error(cache::db_select_workspace_rows(*host, kind, cached)));
        for (const cache::CachedDocument& row : rows) {
            if (remote_ids.contains(row.id)) continue;
            if (auto removed = cache::with_app_state_db_b(*host, kind, row.id, report); !removed)
                co_return removed;
        }
    }

    // Rows are read anew for each workspace, after the downloads of the one before. by_id points
    // into rows, so both live for one round.
    for (const auto& [workspace_id, summaries] : listed) {
        auto read = cache::as_cache_error(cache::db_select_workspace_rows(*host, kind, workspace_id));
        if (!read) co_return fail(std::move(read).error());
        const std::vector<cache::CachedDocument> rows = std::move(read).value();
        std::unordered_map<text::Uuid, const cache::CachedDocument*, UuidHash> by_id;
        for (const cache::CachedDocument& row : rows)
            by_id.emplace(row.id, &row);
        for (const DocSummary& summary : *summaries) {
            if (!handled.insert(summary.id).second) continue;
            const auto found = by_id.find(summary.id);
            const cache::CachedDocument* row = found == by_id.end() ? nullptr : found->second;
            auto brought = co_await bring_listed(client, host, kind, summary, row, report);
            if (!brought) co_return brought;
        }
        // Checked against the ids of all listings, not just this workspace's: a document moved
        // from workspace A to B still has its row under A here, and is brought in through B's
        // listing instead of being deleted.
        for (const cache::CachedDocument& row : rows) {
            // Never uploaded: it waits for the upload, not for removal.
            if (!row.server_version || remote_ids.contains(row.id)) continue;
            if (auto removed = cache::with_app_state_db_b(*host, kind, row.id, report); !removed)
                co_return removed;
        }
    }
    co_return Unit{};
}

}  // namespace

boost::asio::awaitable<Status<CacheError>> sync_workspaces(Client client, Host host, SyncReport& report) {
    QV_CO_TRY(const auto workspaces, from_server(co_await server::client::list_workspaces_call(client)));
    // Stored before any document is handled, so that a pass failing later still reports the
    // workspaces.
    report.workspaces = workspaces;
    IdSet workspace_ids;
    for (const auto& workspace : workspaces)
        workspace_ids.insert(workspace.id);
    // Projects go first because an environment is admitted only when its project is already stored
    // as shared in the same workspace.
    for (const DocKind kind : {DocKind::project, DocKind::environment})
        if (auto done = co_await sync_kind(client, host, kind, workspaces, workspace_ids, report); !done)
            co_return done;
    co_return Unit{};
}

boost::asio::awaitable<Status<CacheError>> sync_document(Client client, Host host, DocKind kind,
                                                         text::Uuid id, SyncReport& report) {
    QV_CO_TRY(const auto row, cache::as_cache_error(cache::db_select_cached_row(*host, kind, id)));
    auto fetched = co_await server::client::get_document_call(client, kind, id);
    if (!fetched) {
        const server::ServerError& error = fetched.error();
        if (skips_workspace(error)) {
            // Gone for this user: a shared copy goes; a local one is not the server's business.
            if (row && row->workspace_id) co_return cache::with_app_state_db_b(*host, kind, id, report);
            co_return Unit{};
        }
        const std::string name = row ? document_name(*row) : "";
        if (auto ends = co_await document_not_downloaded(client, report, kind, id, name, error))
            co_return fail(std::move(*ends));
        co_return Unit{};
    }
    const RemoteDoc& remote = *fetched;
    // Nothing to do at the same version, even for a dirty row, whose edit is left for the next
    // upload.
    if (row && row->server_version == remote.version) co_return Unit{};
    // Comes before the dirty branch, so a refused copy can neither replace a row nor produce a
    // conflicted copy of it.
    QV_CO_TRY(const bool admitted, admit_downloaded_document(*host, kind, id, remote, report));
    if (!admitted) co_return Unit{};
    if (row && row->dirty) {
        // Tried before declaring a conflict: a row dirty at version 1 may meet its own text as the
        // server's version 2, when the answer to its upload was lost.
        QV_CO_TRY(const bool taken, take_equal_server_copy(*host, kind, *row, remote, report));
        if (taken) co_return Unit{};
        QV_CO_TRY(auto conflict, cache::with_app_state_db_d(*host, kind, id, remote));
        if (conflict) report.conflicts.push_back(std::move(*conflict));
        co_return Unit{};
    }
    QV_CO_TRY(const bool written,
              cache::as_cache_error(cache::db_store_remote_if_clean(*host, kind, remote)));
    if (written) ++report.pulled;
    co_return Unit{};
}

boost::asio::awaitable<PassOutcome> run_sync_command(Client client, Host host, SyncCommand command) {
    SyncReport report;
    Status<CacheError> done = Unit{};
    switch (command.kind) {
        case SyncCommand::Kind::Tick:
            done = co_await push_dirty_documents(client, host, report);
            report.covered.uploads = done.ok();
            break;
        case SyncCommand::Kind::FullSync:
            done = co_await push_dirty_documents(client, host, report);
            report.covered.uploads = done.ok();
            // After a failed upload the download is skipped and done keeps the upload's error, so
            // downloads below is false as well.
            if (done) done = co_await sync_workspaces(client, host, report);
            report.covered.downloads = report.covered.uploads && done.ok();
            break;
        case SyncCommand::Kind::DocumentChanged:
            done = co_await sync_document(client, host, command.doc_kind, command.id, report);
            // Also set when the copy was refused or could not be fetched for that document alone,
            // since sync_document returns success for both and leaves the details in the report.
            if (done) report.covered.document = {command.doc_kind, text::to_string(command.id)};
            break;
    }
    // The report travels with the error, so uploads and messages from before the failure are not
    // lost.
    if (!done) co_return PassOutcome(std::move(report), std::move(done).error());
    co_return PassOutcome(std::move(report));
}

}  // namespace quorvane::sync::engine
