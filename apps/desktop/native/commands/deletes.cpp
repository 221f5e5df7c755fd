/*
 * Deletes projects and environments along one path, check_shared_delete, with a DocumentKind
 * supplying what differs between them. The database mutex is taken briefly to read the row and
 * again to delete it, and is not held during the server call between the two. The pass lock, where
 * there is a sync handle, spans the server's delete and the local one.
 */
#include "apps/desktop/native/commands/deletes.h"

#include <optional>
#include <string>

#include "apps/desktop/native/commands/environments.h"
#include "apps/desktop/native/commands/projects.h"
#include "apps/desktop/native/sync/cache/statements.h"
#include "core/server/client/typed_calls.h"

namespace quorvane::commands {
namespace {

using server::ServerErrorKind;

constexpr std::string_view kForbiddenDelete = "Only editors and owners can delete shared items.";

// Whether the document is shared: its row has a workspace.
Result<bool, CommandError> is_shared(AppState& state, const DocumentKind& kind, const text::Uuid& id) {
    return with_store(state, [&](store::sqlite::Connection& db) -> Result<bool, store::StoreError> {
        const auto row = QV_TRY(sync::cache::select_cached_row(db, kind.kind, id));
        return row && row->workspace_id;
    });
}

// The guard lives until the callback has returned, so the kind's function runs with the mutex
// held, as it requires.
Status<CommandError> delete_locally(AppState& state, const DocumentKind& kind, const text::Uuid& id) {
    DatabaseGuard guard = QV_TRY(lock_database(state));
    return kind.delete_locally(guard.db(), id);
}

// Signed in: a client, and a refresh token that could be read for it.
bool signed_in(const std::shared_ptr<server::client::ServerClient>& client) {
    if (!client) return false;
    // Two separate questions: whether the store could be read, and whether it held a token. A read
    // error counts as signed out, so the user gets the "offline" message.
    auto token = client->token_store().get();
    return token.ok() && token->has_value();
}

// The client and id are copied into the coroutine, but state, kind and offline are references and
// must outlive it. The caller keeps offline alive by awaiting this to its end.
boost::asio::awaitable<Status<CommandError>> delete_shared(
    AppState& state, std::shared_ptr<server::client::ServerClient> client, const DocumentKind& kind,
    text::Uuid id, const std::string& offline) {
    auto deleted = co_await server::client::delete_remote_document(client, kind.kind, id);
    // Any other failure returns before the local row is touched, so the item stays visible and the
    // delete can be tried again.
    if (!deleted && deleted.error().kind != ServerErrorKind::NotFound)
        co_return fail(server_error_with_messages(deleted.error(), offline, kForbiddenDelete));
    co_return delete_locally(state, kind, id);
}

}  // namespace

const DocumentKind kProjectKind{server::records::DocKind::project, "project", delete_project_locally};
const DocumentKind kEnvironmentKind{server::records::DocKind::environment, "environment",
                                    delete_environment_locally};

boost::asio::awaitable<Status<CommandError>> check_shared_delete(
    AppState& state, std::shared_ptr<server::client::ServerClient> client,
    std::shared_ptr<sync::runtime::SyncHandle> sync, const DocumentKind& kind, text::Uuid id) {
    QV_CO_TRY(const bool shared, is_shared(state, kind, id));
    if (!shared) co_return delete_locally(state, kind, id);

    // Deleting only the local copy would let the next sync restore it.
    std::string offline = "Connect to the server to delete a shared ";
    // For kProjectKind this reads "Connect to the server to delete a shared project." The same
    // text goes to delete_shared for its server errors.
    offline.append(kind.word).append(".");
    if (!signed_in(client)) co_return fail(command_error_new(ErrorCode::Offline, offline));
    if (!sync) co_return co_await delete_shared(state, std::move(client), kind, id, offline);
    // Capturing by reference is sound only because the call is awaited here, which keeps this
    // frame and its locals alive.
    co_return co_await sync::runtime::with_pass_lock(
        *sync, [&] { return delete_shared(state, client, kind, id, offline); });
}

namespace {

// The current client, none without a session. (Taken before any wait: g++ 12
// miscompiles a conditional inside the operand of co_await.)
std::shared_ptr<server::client::ServerClient> current_client(CommandHost& host) {
    const auto session = host.server_session();
    if (!session) return nullptr;
    return session->current_client();
}

}  // namespace

boost::asio::awaitable<Status<CommandError>> delete_project(CommandHost& host, AppState& state,
                                                            text::Uuid id) {
    auto client = current_client(host);
    co_return co_await check_shared_delete(state, std::move(client), host.sync_handle(), kProjectKind, id);
}

boost::asio::awaitable<Status<CommandError>> delete_environment(CommandHost& host, AppState& state,
                                                                text::Uuid id) {
    auto client = current_client(host);
    co_return co_await check_shared_delete(state, std::move(client), host.sync_handle(), kEnvironmentKind,
                                           id);
}

}  // namespace quorvane::commands
