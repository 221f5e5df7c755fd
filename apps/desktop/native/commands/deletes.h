#pragma once
// delete_project and delete_environment: a local document is deleted from
// the store; a document shared through a workspace is deleted on the server
// first, so that the next sync pass does not bring it back, and only then
// locally. The shared road holds the pass lock from before the server's
// delete until after the local one, so no sync pass can upload or pull the
// document in between.

#include <memory>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/command_host.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/server/client/server_client.h"
#include "core/server/records/documents.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

struct DocumentKind {
    server::records::DocKind kind;
    std::string_view word;  // "project" or "environment", for messages
    Status<CommandError> (*delete_locally)(store::sqlite::Connection&, const text::Uuid&);
};

extern const DocumentKind kProjectKind;
extern const DocumentKind kEnvironmentKind;

// The row's workspace decides: none (or no row at all) deletes locally, with
// no server, no sign-in and no pass lock. A shared document needs the
// signed-in client (else "offline" with "Connect to the server to delete a
// shared {kind}."); the server's "not found" counts as deleted. Without a
// sync handle the pass lock is not taken.
boost::asio::awaitable<Status<CommandError>> check_shared_delete(
    AppState& state, std::shared_ptr<server::client::ServerClient> client,
    std::shared_ptr<sync::runtime::SyncHandle> sync, const DocumentKind& kind, text::Uuid id);

boost::asio::awaitable<Status<CommandError>> delete_project(CommandHost& host, AppState& state,
                                                            text::Uuid id);
boost::asio::awaitable<Status<CommandError>> delete_environment(CommandHost& host, AppState& state,
                                                                text::Uuid id);

}  // namespace quorvane::commands
