/*
 * Sorts failures of the HTTP client into the executor's own error kinds and words them for users
 * and for diagnostics. classify_send_error looks at the failure's kind and the kinds of its
 * causes, then flattens the chain of texts into the error's detail. Both renderings start from the
 * kind and add whichever of detail, src and reason that kind uses. Nothing here keeps state
 * between calls.
 */
#include "core/http/executor_error.h"

#include <algorithm>

namespace quorvane::http {
namespace {

// Opens with a full stop because text() appends it directly to the cause chain.
constexpr std::string_view kCertificateAdvice =
    ". The server's TLS certificate is not trusted; to skip the check, choose \"Don't verify\" in the "
    "request's Settings, or turn off \"Verify TLS certificates\" in the environment";

// Looks at the whole chain, so a cause counts however deeply it is nested.
bool has_cause(const ClientError& error, CauseKind kind) {
    return std::any_of(error.causes.begin(), error.causes.end(),
                       [kind](const ErrorCause& c) { return c.kind == kind; });
}

}  // namespace

std::string_view executor_error_kind_name(ExecutorErrorKind kind) {
    switch (kind) {
        case ExecutorErrorKind::Client:
            return "Client";
        case ExecutorErrorKind::InvalidMethod:
            return "InvalidMethod";
        case ExecutorErrorKind::InvalidUrl:
            return "InvalidUrl";
        case ExecutorErrorKind::Timeout:
            return "Timeout";
        case ExecutorErrorKind::Connect:
            return "Connect";
        case ExecutorErrorKind::Certificate:
            return "Certificate";
        case ExecutorErrorKind::Request:
            return "Request";
        case ExecutorErrorKind::BlockedAddress:
            return "BlockedAddress";
        case ExecutorErrorKind::LocalFile:
            return "LocalFile";
        case ExecutorErrorKind::File:
            return "File";
    }
    // Reached only by a value that is no enumerator. Without a default label, compilers can warn
    // when a new kind is left out of the switch.
    return "Request";
}

std::string ExecutorError::text() const {
    switch (kind) {
        case ExecutorErrorKind::Client:
            return "could not create the HTTP client: " + detail;
        case ExecutorErrorKind::InvalidMethod:
            return "invalid HTTP method `" + detail + "`";
        case ExecutorErrorKind::InvalidUrl:
            return "invalid URL: " + detail;
        case ExecutorErrorKind::Timeout:
            return "request timed out";
        case ExecutorErrorKind::Connect:
            return "could not connect: " + detail;
        case ExecutorErrorKind::Certificate:
            return "could not connect: " + detail + std::string(kCertificateAdvice);
        case ExecutorErrorKind::Request:
            return "request failed: " + detail;
        case ExecutorErrorKind::BlockedAddress:
            return "Quorvane's server does not call private or local network addresses.";
        case ExecutorErrorKind::LocalFile:
            return "Quorvane's server does not send local files; form-data field `" + detail + "` is a file.";
        case ExecutorErrorKind::File:
            return "could not read `" + src + "` for form-data field `" + detail + "`: " + reason;
    }
    return {};
}

// Timeout and BlockedAddress give the bare name, File gives its three fields by name, and the rest
// wrap their detail, as in InvalidUrl("...").
std::string ExecutorError::debug_text() const {
    std::string out(executor_error_kind_name(kind));
    switch (kind) {
        case ExecutorErrorKind::Timeout:
        case ExecutorErrorKind::BlockedAddress:
            return out;
        case ExecutorErrorKind::File:
            return out + " { key: \"" + detail + "\", src: \"" + src + "\", reason: \"" + reason + "\" }";
        default:
            return out + "(\"" + detail + "\")";
    }
}

// Text "a" with causes "b" and "c" gives "a: b: c"; without causes the text stands alone.
std::string error_chain_text(const ClientError& error) {
    std::string out = error.text;
    for (const ErrorCause& cause : error.causes) {
        out += ": ";
        out += cause.text;
    }
    return out;
}

ExecutorError classify_send_error(const ClientError& error) {
    // The order of these tests decides the result. A guard refusal may come wrapped in a Connect
    // or Timeout error, so it is looked for before either kind is considered.
    if (has_cause(error, CauseKind::BlockedAddress)) return ExecutorError::blocked_address();
    // A time-out found among the causes outranks the outer kind: a Connect error caused by one is
    // reported as Timeout, not as a failed connection.
    if (error.kind == ClientErrorKind::Timeout || has_cause(error, CauseKind::Timeout)) {
        return ExecutorError::timeout();
    }
    if (error.kind == ClientErrorKind::Connect) {
        // A rejected certificate counts only while connecting; under the Request kind the same
        // cause falls through to a plain request error.
        if (has_cause(error, CauseKind::CertificateRejected)) {
            return ExecutorError::certificate(error_chain_text(error));
        }
        return ExecutorError::connect(error_chain_text(error));
    }
    return ExecutorError::request(error_chain_text(error));
}

}  // namespace quorvane::http
