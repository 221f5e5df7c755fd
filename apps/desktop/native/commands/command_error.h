#pragma once
// CommandError: the one shape in which every command fails, a code for
// programs and a message for people, and the one conversion per error kind
// that turns each subsystem's error into it.

#include <string>
#include <string_view>

#include "apps/desktop/native/commands/error_codes.h"
#include "apps/desktop/native/store/run_variables.h"
#include "apps/desktop/native/store/store_error.h"
#include "apps/desktop/native/sync/cache_error.h"
#include "core/examples/example_error.h"
#include "core/interchange/import_error.h"
#include "core/runner/run_data.h"
#include "core/server/server_error.h"
#include "core/server/session/session.h"
#include "core/snippets/snippet_error.h"
#include "core/text/uuid.h"

namespace quorvane::commands {

struct CommandError {
    std::string code;  // a declared code's text, or the server's own code
    std::string message;
    friend bool operator==(const CommandError&, const CommandError&) = default;
};

inline constexpr std::string_view kDatabaseUnavailable =
    "the local database is unavailable after an earlier failure";

// A failure with one of the declared codes (error_codes.h).
CommandError command_error_new(ErrorCode code, std::string_view message);
// A failure with the server's own code, passed on as the server named it:
// only the sets marked `server_own` let it through.
CommandError server_code_error(std::string_view code, std::string_view message);
// "notFound", "{kind} {id} not found", the id in its lower-case form
// whatever case the caller sent.
CommandError not_found_error(std::string_view kind, const text::Uuid& id);

// {"code":...,"message":...}, exactly these two members in this order.
std::string serialize_command_error(const CommandError& error);
// The value a failed call is rejected with.
std::string command_error_to_invoke_error(const CommandError& error);

CommandError store_error_to_command_error(const store::StoreError& error);
CommandError run_context_error_to_command_error(const store::RunContextError& error);
CommandError example_error_to_command_error(const examples::ExampleError& error);
CommandError data_file_error_to_command_error(const runner::DataFileError& error);
CommandError import_error_to_command_error(const interchange::ImportError& error);
// RequestNotFound through not_found_error with kind "request"; Unsendable
// "invalid" with the executor's words for what it refuses.
CommandError snippet_error_to_command_error(const snippets::SnippetError& error);
CommandError server_error_to_command_error(const server::ServerError& error);
// The session's text; Settings and Client "settings", Listener
// "loginListener", NoServer "notLoggedIn".
CommandError session_error_to_command_error(const server::session::SessionError& error);
// Server as server_error_to_command_error; the database and document kinds
// as "sync" with their texts; the sharing and moving refusals with their
// own codes, Unsynced with a sentence of its own.
CommandError cache_error_to_command_error(const sync::CacheError& error);
// As above, but Offline and Forbidden carry the caller's sentences in place
// of their own texts ("Connect to the server to move a shared project.").
CommandError server_error_with_messages(const server::ServerError& error, std::string_view offline,
                                        std::string_view forbidden);

}  // namespace quorvane::commands
