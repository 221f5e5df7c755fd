/*
 * Brings the server's copy of one document together with a local row that holds unsent work.
 * pull_document fetches the copy, has it admitted, checks whether it equals the row, and only then
 * hands it to the cache to replace the row. Each earlier step can end the pull with success and
 * the local work untouched, leaving at most a message in the report. A failed Result is kept for
 * errors that should stop the caller.
 */
#include "apps/desktop/native/sync/engine/pull.h"

#include "apps/desktop/native/sync/cache/locked_cache.h"
#include "apps/desktop/native/sync/engine/document_equality.h"
#include "apps/desktop/native/sync/engine/document_failures.h"
#include "core/json/text_reader.h"
#include "core/server/client/typed_calls.h"
#include "core/server/records/downloaded_document.h"

namespace quorvane::sync::engine {
namespace {

constexpr std::string_view kOverLocal =
    "server document refused: it would replace a document that is not shared, the ";
constexpr std::string_view kProjectNotShared =
    "server document refused: its project is not shared in its workspace";

}  // namespace

Result<bool, CacheError> admit_downloaded_document(SyncHost& host, DocKind kind, const text::Uuid& id,
                                                   const RemoteDoc& remote, SyncReport& report) {
    const std::string id_text = text::to_string(id);
    // Records the failure with an empty name and yields false, so a refusal is a normal result of
    // the function and not an error.
    const auto refuse = [&](std::string_view failure) {
        add_document_failure(report, kind, id_text, "", document_message(failure, id_text));
        return false;
    };
    // Checked before the cache is asked for a place, so a copy that does not fit the id or kind is
    // refused without a database lookup.
    if (auto fault = server::records::downloaded_document_fault(kind, id, remote)) return refuse(*fault);
    const cache::RemotePlace place =
        QV_TRY(cache::as_cache_error(cache::db_remote_document_place(host, kind, remote)));
    if (place == cache::RemotePlace::local_row) {
        // Named, since the user knows the document by its name: "… the
        // project "Orders" (id …)".
        const auto local = QV_TRY(cache::as_cache_error(cache::db_select_cached_row(host, kind, id)));
        // The row comes from a lookup separate from the place check, so its absence is allowed
        // for: the message then has empty quotes instead of a name.
        std::string failure(kOverLocal);
        failure.append(kind == DocKind::project ? "project \"" : "environment \"")
            .append(local ? document_name(*local) : std::string())
            .append("\"");
        // Not a document kept from this user: the local one stands, and its
        // refusal is told once for each copy the server holds.
        report.shadowed.push_back(
            ShadowedCopy{kind, id, remote.workspace_id, remote.version, report.messages.size()});
        // The shadowed copy above stored messages.size() as the index of this message: with two
        // messages already there, it holds 2 and this becomes element 2. Nothing may be added to
        // messages between the two pushes.
        report.messages.push_back(document_message(failure, id_text));
        return false;
    }
    if (place == cache::RemotePlace::project_not_shared) return refuse(kProjectNotShared);
    return true;
}

boost::asio::awaitable<Result<std::optional<RemoteDoc>, CacheError>> fetch_remote_document(Client client,
                                                                                           DocKind kind,
                                                                                           text::Uuid id) {
    auto fetched = co_await server::client::get_document_call(std::move(client), kind, id);
    if (fetched) co_return std::optional<RemoteDoc>(std::move(fetched).value());
    // NotFound becomes a success holding an empty optional, which pull_document reads as "gone
    // from the server". Letting another error through this way would make a failed call look like
    // a deletion.
    if (fetched.error().kind == server::ServerErrorKind::NotFound) co_return std::optional<RemoteDoc>{};
    co_return fail(CacheError::from_server(std::move(fetched).error()));
}

Result<json::Value, CacheError> read_cached_document(const cache::CachedDocument& row) {
    auto value = json::parse_value(row.doc);
    if (!value) return fail(CacheError::document(value.error().text()));
    return std::move(value).value();
}

Result<bool, CacheError> take_equal_server_copy(SyncHost& host, DocKind kind,
                                                const cache::CachedDocument& row, const RemoteDoc& remote,
                                                SyncReport& report) {
    // A row whose text does not parse returns an error here, before anything is marked.
    const json::Value local = QV_TRY(read_cached_document(row));
    if (!documents_equal(local, remote.doc)) return false;
    // The row keeps its own text: the marking compares it with what is
    // stored now, so an edit made since the row was read stays to be sent.
    QV_TRY(cache::with_app_state_db_g(host, kind, row, remote.workspace_id, remote.version));
    ++report.uploaded;
    return true;
}

// The row is taken by value, so the coroutine has its own copy across the awaits. The report is
// held by reference and must outlive the whole pull.
boost::asio::awaitable<Status<CacheError>> pull_document(Client client, Host host, DocKind kind,
                                                         cache::CachedDocument row, ConflictReason reason,
                                                         SyncReport& report) {
    auto fetched = co_await fetch_remote_document(client, kind, row.id);
    if (!fetched) {
        // A reference into fetched, which stays in this coroutine's frame, so error.server remains
        // valid while document_not_downloaded is awaited below.
        const CacheError& error = fetched.error();
        if (error.kind != CacheError::Kind::Server) co_return fail(std::move(fetched).error());
        // The server's copy of this document alone cannot be had: the local
        // work stays as it is, to be met again by the next pass.
        const std::string name = document_name(row);
        // A value here means the failure concerns the whole pass and becomes the result. Otherwise
        // the failure is already in the report and the pull ends as a success.
        if (auto ends = co_await document_not_downloaded(client, report, kind, row.id, name, error.server))
            co_return fail(std::move(*ends));
        co_return Unit{};
    }
    const std::optional<RemoteDoc>& remote = *fetched;
    if (remote) {
        // Admission comes before the equality check, because that check can write the copy's
        // workspace and version to the row; a refused copy must not get that far.
        QV_CO_TRY(const bool admitted, admit_downloaded_document(*host, kind, row.id, *remote, report));
        if (!admitted) co_return Unit{};
        QV_CO_TRY(const bool taken, take_equal_server_copy(*host, kind, row, *remote, report));
        if (taken) co_return Unit{};
    }
    // Reached either with no server copy or with one that was admitted and differs from the row.
    // Only the id is handed on, not the row's text as it was before the fetch.
    co_return cache::with_app_state_db(*host, kind, row.id, remote, reason, report);
}

// Takes the name from the stored text on each call. An empty result makes document_subject fall
// back to its unnamed form.
std::string document_name(const cache::CachedDocument& row) {
    return cache::document_name(row.doc);
}

}  // namespace quorvane::sync::engine
