#pragma once
// The one error type of the HTTP executor, and the client errors it is
// sorted from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::http {

// What a cause inside a client error stands for, where the sorting of
// classify_send_error depends on it. Causes are recognised by kind, never by
// their text.
enum class CauseKind {
    Plain,
    BlockedAddress,       // the private-address guard refused a connection
    Timeout,              // the engine or the operating system timed out
    CertificateRejected,  // the TLS layer rejected the server's certificate
};

struct ErrorCause {
    CauseKind kind = CauseKind::Plain;
    std::string text;
    friend bool operator==(const ErrorCause&, const ErrorCause&) = default;
};

// Where in an exchange the HTTP client failed.
enum class ClientErrorKind {
    Request,  // building the request, a refused redirect, a broken exchange
    Connect,  // the connection could not be established (resolve, TCP, TLS)
    Timeout,  // the exchange's total time-out expired
};

// An error of the HTTP client: its own text and its causes, outermost first.
struct ClientError {
    ClientErrorKind kind = ClientErrorKind::Request;
    std::string text;
    std::vector<ErrorCause> causes;
};

enum class ExecutorErrorKind {
    Client,
    InvalidMethod,
    InvalidUrl,
    Timeout,
    Connect,
    Certificate,
    Request,
    BlockedAddress,
    LocalFile,
    File,
};

struct ExecutorError {
    ExecutorErrorKind kind = ExecutorErrorKind::Request;
    // The chain (Client, Connect, Certificate, Request), the method text
    // (InvalidMethod), the URL text and parser message (InvalidUrl) or the
    // field key (LocalFile, File).
    std::string detail;
    std::string src;     // File only
    std::string reason;  // File only
    // Where the exchange broke, for callers that sort failures themselves
    // (the vendor server's client): the status of the final answer when its
    // head had arrived and its body then did not, and whether memory ran
    // out while the answer was received. When the body grew past the
    // client's body_limit_bytes rather than breaking off, body_over_limit,
    // with the length the head declared when it declared one.
    std::optional<std::uint16_t> head_status;
    bool out_of_memory = false;
    bool body_over_limit = false;
    std::optional<std::uint64_t> declared_length;

    static ExecutorError of(ExecutorErrorKind kind, std::string detail = {}) {
        ExecutorError e;
        e.kind = kind;
        e.detail = std::move(detail);
        return e;
    }
    static ExecutorError client(std::string chain) { return of(ExecutorErrorKind::Client, std::move(chain)); }
    static ExecutorError invalid_method(std::string method) {
        return of(ExecutorErrorKind::InvalidMethod, std::move(method));
    }
    static ExecutorError invalid_url(std::string url_and_reason) {
        return of(ExecutorErrorKind::InvalidUrl, std::move(url_and_reason));
    }
    static ExecutorError timeout() { return of(ExecutorErrorKind::Timeout); }
    static ExecutorError connect(std::string chain) {
        return of(ExecutorErrorKind::Connect, std::move(chain));
    }
    static ExecutorError certificate(std::string chain) {
        return of(ExecutorErrorKind::Certificate, std::move(chain));
    }
    static ExecutorError request(std::string chain) {
        return of(ExecutorErrorKind::Request, std::move(chain));
    }
    static ExecutorError blocked_address() { return of(ExecutorErrorKind::BlockedAddress); }
    static ExecutorError local_file(std::string key) {
        return of(ExecutorErrorKind::LocalFile, std::move(key));
    }
    static ExecutorError file(std::string key, std::string src, std::string reason) {
        ExecutorError e = of(ExecutorErrorKind::File, std::move(key));
        e.src = std::move(src);
        e.reason = std::move(reason);
        return e;
    }

    // The text users read.
    std::string text() const;
    // The diagnostic form, naming the kind; never shown to users.
    std::string debug_text() const;

    friend bool operator==(const ExecutorError&, const ExecutorError&) = default;
};

std::string_view executor_error_kind_name(ExecutorErrorKind kind);

// The error's own text, then ": " and each cause's text, outermost first.
std::string error_chain_text(const ClientError& error);

// Sorts a failure of sending, redirecting or reading the body into
// BlockedAddress, Timeout, Certificate, Connect or Request.
ExecutorError classify_send_error(const ClientError& error);

// The text of the guard's own error object as it stands inside a chain.
inline constexpr std::string_view kBlockedAddressCauseText = "blocked a private or local network address";

}  // namespace quorvane::http
