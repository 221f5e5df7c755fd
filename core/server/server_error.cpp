/*
 * Turns a ServerError into what callers need from it: whether the server answered, a sentence for
 * people and a code for programs. The functions at the end build the errors that start in the HTTP
 * client, taking their text from one phrase table. The switches have no default branch, so a new
 * kind needs a case in each of them, or it falls through to the false or empty result after the
 * switch.
 */
#include "core/server/server_error.h"

#include "core/http/executor.h"
#include "core/server/records/answers.h"

namespace quorvane::server {

bool server_answered(const ServerError& error) {
    switch (error.kind) {
        case ServerErrorKind::NotLoggedIn:
        case ServerErrorKind::SessionExpired:
        case ServerErrorKind::Offline:
        case ServerErrorKind::TokenStore:
            return false;
        case ServerErrorKind::VersionConflict:
        case ServerErrorKind::NotFound:
        case ServerErrorKind::Forbidden:
        case ServerErrorKind::Server:
        // An unreadable body still proves that the server was reached, so Decode counts as
        // answered, including the errors of too_large_error.
        case ServerErrorKind::Decode:
            return true;
    }
    return false;
}

std::string server_error_display(const ServerError& error) {
    switch (error.kind) {
        case ServerErrorKind::NotLoggedIn:
            return "not signed in";
        case ServerErrorKind::SessionExpired:
            return "your session has expired, please sign in again";
        case ServerErrorKind::Offline:
            return "server unreachable: " + error.text;
        case ServerErrorKind::VersionConflict:
            return "the item was changed on the server";
        case ServerErrorKind::NotFound:
            return "not found on the server";
        case ServerErrorKind::Forbidden:
            return "you do not have permission for this";
        case ServerErrorKind::Server:
            // Status 503 with an empty message gives "server error 503: ", with nothing after the
            // colon.
            return "server error " + std::to_string(error.status) + ": " + error.message;
        case ServerErrorKind::TokenStore:
            return "credential store: " + error.text;
        case ServerErrorKind::Decode:
            return "unexpected server response: " + error.text;
    }
    return {};
}

std::string server_error_code(const ServerError& error) {
    switch (error.kind) {
        case ServerErrorKind::NotLoggedIn:
            return "notLoggedIn";
        case ServerErrorKind::SessionExpired:
            return "sessionExpired";
        case ServerErrorKind::Offline:
            return "offline";
        case ServerErrorKind::VersionConflict:
            return "versionConflict";
        case ServerErrorKind::NotFound:
            return "notFound";
        case ServerErrorKind::Forbidden:
            return "forbidden";
        case ServerErrorKind::Server:
            // The body's code passes through unchanged and may therefore be a word that is not in
            // this list; "server" stands in only when it is empty.
            return error.code.empty() ? std::string("server") : error.code;
        case ServerErrorKind::TokenStore:
            return "tokenStore";
        case ServerErrorKind::Decode:
            return "decode";
    }
    return {};
}

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them.
std::string_view transport_phrase(TransportFailure failure) {
    switch (failure) {
        case TransportFailure::Builder:
            return "builder error";
        case TransportFailure::Send:
            return "error sending request";
        case TransportFailure::Redirect:
            return "error following redirect";
        case TransportFailure::Body:
            return "request or response body error";
        case TransportFailure::Decode:
            return "error decoding response body";
        case TransportFailure::Upgrade:
            return "error upgrading connection";
    }
    return "error sending request";
}

// The kind is Offline whatever failure is passed, so server_answered gives false for the result; a
// body that failed to arrive or to read belongs in decode_error instead.
ServerError offline_error(TransportFailure failure) {
    return ServerError::offline(std::string(transport_phrase(failure)));
}

ServerError decode_error() {
    return ServerError::decode(std::string(transport_phrase(TransportFailure::Decode)));
}

ServerError too_large_error(std::optional<std::uint64_t> declared_length) {
    ServerError e = ServerError::decode(http::body_limit_text(records::kJsonAnswerLimitBytes));
    // The kind stays Decode, so server_error_code still gives "decode"; this flag is what sets the
    // case apart from an unreadable body.
    e.too_large = true;
    e.declared_length = declared_length;
    return e;
}

}  // namespace quorvane::server
