#pragma once
// delete_project and delete_environment: a local document is deleted from
// the store; a document shared through a workspace is deleted on the server
// first, so that the next sync pass does not bring it back.

#include <string_view>

#include "apps/desktop/native/commands/command_error.h"
#include "apps/desktop/native/commands/database_lock.h"
#include "core/base/result.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

struct DocumentKind {
    std::string_view table;  // "projects" or "environments"
    std::string_view word;   // "project" or "environment", for messages
    Status<CommandError> (*delete_locally)(store::sqlite::Connection&, const text::Uuid&);
};

extern const DocumentKind kProjectKind;
extern const DocumentKind kEnvironmentKind;

// The row's workspace decides: none (or no row at all) deletes locally, with
// no server and no sign-in needed. A shared document needs the server, which
// this build cannot reach yet: it answers "offline" with "Connect to the
// server to delete a shared {kind}." and keeps the document.
Status<CommandError> check_shared_delete(AppState& state, const DocumentKind& kind, const text::Uuid& id);

Status<CommandError> delete_project(AppState& state, const text::Uuid& id);
Status<CommandError> delete_environment(AppState& state, const text::Uuid& id);

}  // namespace quorvane::commands
