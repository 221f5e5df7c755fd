/*
 * Turns the errors of the store, examples, run data, import, snippets, server, session and sync
 * cache into the CommandError that a failed call is answered with, and writes that as JSON. The
 * converters pick a code by the error's kind and take the message from the subsystem, with a few
 * fixed or caller-given sentences in its place. Most end in command_error_new, which takes a
 * declared code; server errors end in server_code_error, which takes any text as the code. Nothing
 * here keeps state, so the functions may be called in any order.
 */
#include "apps/desktop/native/commands/command_error.h"

#include "core/json/writer.h"
#include "core/text/utf8.h"

namespace quorvane::commands {

// Both texts are copied into the result, so the message may view a temporary or a local string, as
// it does in not_found_error.
CommandError command_error_new(ErrorCode code, std::string_view message) {
    return {std::string(error_code_text(code)), std::string(message)};
}

CommandError server_code_error(std::string_view code, std::string_view message) {
    return {std::string(code), std::string(message)};
}

// Shared by the run context, example and snippet conversions, so their missing items read alike.
// The cache's NotFound has the same code but keeps the cache's own text.
CommandError not_found_error(std::string_view kind, const text::Uuid& id) {
    std::string message(kind);
    message.push_back(' ');
    text::append_uuid(message, id);
    message.append(" not found");
    return command_error_new(ErrorCode::NotFound, message);
}

std::string serialize_command_error(const CommandError& error) {
    // Messages may carry text from outside (a server's message, a file's
    // parse error); the writer needs valid UTF-8.
    std::string out;
    // The writer appends to out, so out has to outlive it and is complete only after end_object.
    json::Writer w(out);
    w.begin_object();
    w.key("code");
    // The code is repaired like the message because it too can come from outside, through
    // server_code_error.
    w.string(text::utf8_lossy(error.code));
    w.key("message");
    w.string(text::utf8_lossy(error.message));
    w.end_object();
    return out;
}

std::string command_error_to_invoke_error(const CommandError& error) {
    return serialize_command_error(error);
}

CommandError store_error_to_command_error(const store::StoreError& error) {
    return command_error_new(ErrorCode::Store, error.message());
}

// The kind decides which members count: NotFound uses the kind word and the id, and anything else
// is taken as a wrapped store error.
CommandError run_context_error_to_command_error(const store::RunContextError& error) {
    if (error.kind == store::RunContextError::Kind::NotFound)
        return not_found_error(error.not_found, error.id);
    return store_error_to_command_error(error.store);
}

// Every kind but RequestNotFound becomes NoResponse, so a kind added later would get that code too
// unless it is given a branch here.
CommandError example_error_to_command_error(const examples::ExampleError& error) {
    if (error.kind == examples::ExampleError::Kind::RequestNotFound)
        return not_found_error("request", error.request_id);
    return command_error_new(ErrorCode::NoResponse, error.message());
}

CommandError data_file_error_to_command_error(const runner::DataFileError& error) {
    return command_error_new(ErrorCode::Data, error.message());
}

CommandError import_error_to_command_error(const interchange::ImportError& error) {
    return command_error_new(ErrorCode::Import, error.message());
}

CommandError snippet_error_to_command_error(const snippets::SnippetError& error) {
    if (error.kind == snippets::SnippetError::Kind::RequestNotFound)
        return not_found_error("request", error.request_id);
    return command_error_new(ErrorCode::Invalid, error.reason);
}

// Both code and text come from the server module, so the code need not be one that ErrorCode
// declares.
CommandError server_error_to_command_error(const server::ServerError& error) {
    return server_code_error(server::server_error_code(error), server::server_error_display(error));
}

CommandError session_error_to_command_error(const server::session::SessionError& error) {
    using Kind = server::session::SessionErrorKind;
    // The starting value is the answer for NoServer, whose case only breaks, and for any kind the
    // switch does not list.
    ErrorCode code = ErrorCode::NotLoggedIn;
    switch (error.kind) {
        case Kind::Settings:
        case Kind::Client:
            code = ErrorCode::Settings;
            break;
        case Kind::Listener:
            code = ErrorCode::LoginListener;
            break;
        case Kind::NoServer:
            break;
    }
    return command_error_new(code, server::session::session_error_display(error));
}

CommandError cache_error_to_command_error(const sync::CacheError& error) {
    using Kind = sync::CacheError::Kind;
    switch (error.kind) {
        case Kind::Server:
            // A server failure met during sync keeps its own code and is not folded into Sync, so
            // callers see the same code as from a direct server call.
            return server_error_to_command_error(error.server);
        case Kind::Sqlite:
        case Kind::Document:
        case Kind::TooLarge:
            return command_error_new(ErrorCode::Sync, sync::cache_error_display(error));
        case Kind::NotFound:
            return command_error_new(ErrorCode::NotFound, sync::cache_error_display(error));
        case Kind::AlreadyShared:
            return command_error_new(ErrorCode::AlreadyShared, sync::cache_error_display(error));
        case Kind::NotShared:
            return command_error_new(ErrorCode::NotShared, sync::cache_error_display(error));
        case Kind::Unsynced:
            return command_error_new(
                ErrorCode::Unsynced,
                "Some changes to this project couldn't be uploaded yet. Try again after sync.");
    }
    // Each listed kind returns above, so this is reached only by a value without a case. With no
    // default label, compilers can warn when a new kind is left out of the switch.
    return command_error_new(ErrorCode::Internal, sync::cache_error_display(error));
}

CommandError server_error_with_messages(const server::ServerError& error, std::string_view offline,
                                        std::string_view forbidden) {
    // These two kinds are tested before the general conversion, which would otherwise use the
    // server's texts. They also take the declared codes instead of asking server_error_code.
    if (error.kind == server::ServerErrorKind::Offline) return command_error_new(ErrorCode::Offline, offline);
    if (error.kind == server::ServerErrorKind::Forbidden)
        return command_error_new(ErrorCode::Forbidden, forbidden);
    return server_error_to_command_error(error);
}

}  // namespace quorvane::commands
