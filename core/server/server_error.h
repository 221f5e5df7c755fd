#pragma once
// ServerError: what went wrong with a call to the vendor server, as one of
// nine kinds, each with a fixed lower-case text. Texts of failures that come
// from the HTTP client are fixed phrases and never hold the request's URL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::server {

enum class ServerErrorKind : std::uint8_t {
    NotLoggedIn,      // no refresh token is stored for the server
    SessionExpired,   // a 401 left after the one renewed attempt, or a refused refresh
    Offline,          // no answer at all; `text` is the HTTP client's phrase
    VersionConflict,  // a 409 whose error body holds a current version
    NotFound,         // 404
    Forbidden,        // 403
    Server,           // any other status outside 200 to 299: `code`, `message`, `status`
    TokenStore,       // the credential store failed; `text` is its description
    Decode,           // a 2xx answer whose body did not arrive whole or does not read
};

struct ServerError {
    ServerErrorKind kind = ServerErrorKind::NotLoggedIn;
    std::string text;     // Offline, TokenStore, Decode
    std::string code;     // Server: the error body's code, or empty
    std::string message;  // Server: the error body's message, or empty
    std::uint16_t status = 0;  // Server
    // Decode of a successful answer that was not read for being past the
    // answers' limit, with the length its head declared when it declared
    // one: the caller can say what is too large.
    bool too_large = false;
    std::optional<std::uint64_t> declared_length;

    static ServerError of(ServerErrorKind kind, std::string text = {}) {
        ServerError e;
        e.kind = kind;
        e.text = std::move(text);
        return e;
    }
    static ServerError not_logged_in() { return of(ServerErrorKind::NotLoggedIn); }
    static ServerError session_expired() { return of(ServerErrorKind::SessionExpired); }
    static ServerError offline(std::string phrase) { return of(ServerErrorKind::Offline, std::move(phrase)); }
    static ServerError version_conflict() { return of(ServerErrorKind::VersionConflict); }
    static ServerError not_found() { return of(ServerErrorKind::NotFound); }
    static ServerError forbidden() { return of(ServerErrorKind::Forbidden); }
    static ServerError server(std::string code, std::string message, std::uint16_t status) {
        ServerError e = of(ServerErrorKind::Server);
        e.code = std::move(code);
        e.message = std::move(message);
        e.status = status;
        return e;
    }
    static ServerError token_store(std::string description) {
        return of(ServerErrorKind::TokenStore, std::move(description));
    }
    static ServerError decode(std::string phrase) { return of(ServerErrorKind::Decode, std::move(phrase)); }

    friend bool operator==(const ServerError&, const ServerError&) = default;
};

// Whether the server answered the call, with any status or with an answer
// that could not be read, as against no answer at all, no session and the
// credential store's failure.
bool server_answered(const ServerError& error);

// "not signed in", "server unreachable: {text}", "server error {status}: {message}", ...
std::string server_error_display(const ServerError& error);
// The command error code: "notLoggedIn", "offline", ...; for Server the
// body's code when it has one, else "server".
std::string server_error_code(const ServerError& error);

// The kinds of failure of the HTTP client, each told by one fixed phrase.
enum class TransportFailure : std::uint8_t {
    Builder,   // the request could not be built (an unusable URL, ...)
    Send,      // no answer: connecting, sending or awaiting the head failed, time-outs included
    Redirect,  // a redirect could not be followed
    Body,      // the request's body failed while being sent
    Decode,    // the answer's body did not arrive whole or does not read as the record
    Upgrade,   // upgrading the connection failed
};

// "builder error", "error sending request", ...
std::string_view transport_phrase(TransportFailure failure);
ServerError offline_error(TransportFailure failure);
// Decode with "error decoding response body": every failure to receive or
// read a successful answer's body, whatever the reader said.
ServerError decode_error();
// Decode of a successful answer past the answers' limit, "response body
// larger than the limit of 64 MiB", marked too_large with the length the
// answer declared.
ServerError too_large_error(std::optional<std::uint64_t> declared_length);

}  // namespace quorvane::server
