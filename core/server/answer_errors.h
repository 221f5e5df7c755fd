#pragma once
// How one exchange with the server ends in a ServerError: a failed exchange,
// an answer whose status is outside 200 to 299 (read with its error body),
// or a successful answer whose body does not read as the expected record.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/base/result.h"
#include "core/http/executor_error.h"
#include "core/json/error.h"
#include "core/server/server_error.h"

namespace quorvane::server {

// Which of the client's failures an executor error is.
TransportFailure classify_transport_failure(const http::ExecutorError& failure);

// A failed exchange. When the answer's head came but its body did not arrive
// whole, the status decides as it does for a whole answer, the body counting
// as empty: a success status (whose record cannot be read) gives Decode.
// Memory running out while the answer was received gives Decode; any other
// failure Offline with its phrase.
ServerError exchange_error(const http::ExecutorError& failure);

// The status check: none for 200 to 299. Otherwise 401 SessionExpired, 403
// Forbidden, 404 NotFound, 409 with a current version VersionConflict, and
// every other status Server with the error body's code and message. `body`
// is the answer's body as received, empty when it could not be received; a
// body that does not read as an error body (an HTML page) counts as none.
std::optional<ServerError> status_error(std::uint16_t status, std::string_view body);

// A successful answer's body as read by one of the records' whole-body
// readers: the record, or decode_error() whatever the reader's failure was.
template <class T>
Result<T, ServerError> read_answer(Result<T, json::Error> decoded) {
    if (!decoded.ok()) return fail(decode_error());
    return std::move(decoded).value();
}

}  // namespace quorvane::server
