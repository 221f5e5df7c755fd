/*
 * Reduces a failed exchange or an unsuccessful answer to one ServerError. exchange_error takes the
 * failures and asks in a fixed order: memory first, then the status if the answer's head arrived,
 * and only then the transport kind. It shares status_error with whole answers, so a status means
 * the same whether or not its body arrived. Nothing here keeps state.
 */
#include "core/server/answer_errors.h"

#include "core/server/records/answers.h"

namespace quorvane::server {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    // substr cuts the length to what is there, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

TransportFailure classify_transport_failure(const http::ExecutorError& failure) {
    using K = http::ExecutorErrorKind;
    switch (failure.kind) {
        case K::Client:
        case K::InvalidMethod:
        case K::InvalidUrl:
        case K::LocalFile:
            return TransportFailure::Builder;
        case K::File:
            return TransportFailure::Body;
        case K::Timeout:
        case K::Connect:
        case K::Certificate:
        case K::BlockedAddress:
            return TransportFailure::Send;
        // This kind alone does not tell which step failed, so it leaves the switch and is sorted
        // by the text of its chain.
        case K::Request:
            break;
    }
    // The executor files these under one kind; its chain opens with the
    // client's own fixed wording of the step that failed.
    const std::string_view chain = failure.detail;
    if (starts_with(chain, "error following redirect")) return TransportFailure::Redirect;
    if (starts_with(chain, "error reading response body")) return TransportFailure::Decode;
    if (starts_with(chain, "error building request")) return TransportFailure::Builder;
    // A chain with none of these openings counts as a failure to send.
    return TransportFailure::Send;
}

ServerError exchange_error(const http::ExecutorError& failure) {
    if (failure.out_of_memory) return decode_error();
    if (failure.head_status) {
        // A head of 404 ends here as NotFound, while a head of 200 yields no error and falls to
        // the decode error below.
        if (auto by_status = status_error(*failure.head_status, {})) return std::move(*by_status);
        return decode_error();
    }
    const TransportFailure kind = classify_transport_failure(failure);
    if (kind == TransportFailure::Decode) return decode_error();
    return offline_error(kind);
}

std::optional<ServerError> status_error(std::uint16_t status, std::string_view body) {
    if (status >= 200 && status <= 299) return std::nullopt;
    records::ErrorBody error = records::decode_error_body(body).value_or(records::ErrorBody{});
    switch (status) {
        case 401:
            return ServerError::session_expired();
        case 403:
            return ServerError::forbidden();
        case 404:
            return ServerError::not_found();
        case 409:
            // Without a current version a 409 leaves the switch and is reported as a plain server
            // error that keeps its status.
            if (error.current_version) return ServerError::version_conflict();
            break;
        default:
            break;
    }
    return ServerError::server(std::move(error.code), std::move(error.message), status);
}

}  // namespace quorvane::server
