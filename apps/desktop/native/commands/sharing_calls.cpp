// Synchronisation on demand, and sharing and moving projects: the work of
// the sync engine under the pass lock, so that none of it overlaps a pass.

#include <optional>
#include <string>

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "apps/desktop/native/sync/engine/sharing.h"
#include "apps/desktop/native/sync/engine/sync_pass.h"
#include "apps/desktop/native/sync/runtime/pass_outcome.h"
#include "core/model/project.h"

namespace quorvane::commands {
namespace {

constexpr std::string_view kMoveOffline = "Connect to the server to move a shared project.";
constexpr std::string_view kMoveForbidden = "Only editors and owners can move shared projects.";

// Chooses the words for a failed move. A server error gets the two move messages above, for being
// offline and for lacking the right; a local cache error keeps the general mapping.
CommandError move_error(const sync::CacheError& error) {
    if (error.kind == sync::CacheError::Kind::Server)
        return server_error_with_messages(error.server, kMoveOffline, kMoveForbidden);
    return cache_error_to_command_error(error);
}

// Turns a missing handle into an error here, so the callers can dereference what they get without
// a check.
Result<std::shared_ptr<sync::runtime::SyncHandle>, CommandError> sync_handle_of(CommandHost& host) {
    auto handle = host.sync_handle();
    if (!handle) return fail(command_error_new(ErrorCode::Internal, "synchronisation is not available"));
    return handle;
}

// Reads the stop count under the status mutex, as other threads may change the status. The lock
// ends with the return and is not held across a suspension.
std::uint64_t stops_so_far(sync::runtime::SyncHandle& handle) {
    std::lock_guard lock(handle.status->mutex);
    return handle.status->stops;
}

}  // namespace

boost::asio::awaitable<CallResult> sync_now_call(CommandHost& host, NoArgs) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    // Sign-in is checked first, so a signed-out user gets that error even where synchronisation is
    // missing too.
    QV_CO_TRY(const auto handle, sync_handle_of(host));
    // Shared ownership keeps the host alive while the coroutine is suspended. It requires that the
    // host is itself held by a shared_ptr.
    const std::shared_ptr<sync::SyncHost> app = host.shared_from_this();
    const sync::SyncEventSink sink(app);
    // The count must be taken before waiting for the pass lock. If it is 3 here and a sign-out
    // makes it 4 during the wait or the pass, the difference shows that the outcome is out of
    // date; read afterwards, both would be 4.
    const std::uint64_t stops = stops_so_far(*handle);

    const sync::PassOutcome outcome = co_await sync::runtime::with_pass_lock(
        *handle, [&] { return sync::engine::run_sync_command(client, app, sync::SyncCommand::full_sync()); });

    // A pass that outlived a sign-out, a new sign-in or a change of server
    // reports on a session that is over: its outcome is dropped.
    const sync::runtime::AppliedOutcome applied = sync::runtime::apply_pass_outcome(
        *handle->status, sink, outcome, stops, sync::runtime::StatusEvent::always);
    // Once the pass has run, the call answers with the resulting status, also when the pass itself
    // went wrong. Only a missing client or handle fails the call.
    co_return sync::serialize_sync_status(applied.status);
}

boost::asio::awaitable<Answer<model::Project>> share_project_call(CommandHost& host, ShareProjectArgs args) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    QV_CO_TRY(const auto handle, sync_handle_of(host));
    const std::shared_ptr<sync::SyncHost> app = host.shared_from_this();
    auto shared = co_await sync::runtime::with_pass_lock(*handle, [&] {
        return sync::engine::share_project(client, app, args.project_id, args.workspace_id);
    });
    if (!shared) co_return fail(cache_error_to_command_error(shared.error()));
    // Announced before the document is decoded: the share has already happened, so a decoding
    // error below must not hide the change from listeners.
    sync::SyncEventSink{app}(sync::DocumentsChanged{});
    auto project = model::deserialize_project_value(shared->doc);
    if (!project) co_return fail(command_error_new(ErrorCode::Decode, project.error().text()));
    co_return *project;
}

boost::asio::awaitable<Answer<Unit>> move_project_call(CommandHost& host, MoveProjectArgs args) {
    QV_CO_TRY(ServerClientPtr client, signed_in_client(host));
    QV_CO_TRY(const auto handle, sync_handle_of(host));
    const std::shared_ptr<sync::SyncHost> app = host.shared_from_this();
    Status<sync::CacheError> done = Unit{};
    // The optional workspace id picks the operation: with one the project moves to that workspace,
    // without one it stops being shared. Both run under the pass lock and share the error mapping
    // and event below.
    if (args.workspace_id) {
        const text::Uuid target = *args.workspace_id;
        done = co_await sync::runtime::with_pass_lock(
            *handle, [&] { return sync::engine::move_shared_project(client, app, args.project_id, target); });
    } else {
        done = co_await sync::runtime::with_pass_lock(
            *handle, [&] { return sync::engine::unshare_project(client, app, args.project_id); });
    }
    if (!done) co_return fail(move_error(done.error()));
    sync::SyncEventSink{app}(sync::DocumentsChanged{});
    co_return Unit{};
}

}  // namespace quorvane::commands
