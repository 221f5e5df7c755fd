#pragma once
// What a route gets and gives, free of any socket: the parts of a request a
// handler reads, and the answer it hands back to the connection.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/result.h"
#include "core/json/record.h"
#include "core/text/uuid.h"

namespace quorvane::vendor_server {

struct User;

struct Answer {
    unsigned status = 200;
    std::string content_type;  // empty: no Content-Type header
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct Call {
    std::vector<std::string> params;  // the path's placeholders, as sent
    std::string_view query;           // after "?", as sent
    std::string_view body;
    std::optional<std::string_view> if_match;
    const User* user = nullptr;  // the bearer's user, on routes that need one
};

Answer json_answer(unsigned status, std::string text);
Answer html_answer(unsigned status, std::string_view html);
Answer no_content();
// The error body every failing call carries: {"code","message"}, and
// "currentVersion" for a write refused over its version.
Answer error_answer(unsigned status, std::string_view code, std::string_view message);
Answer version_conflict(std::int64_t current_version);

template <class T>
Answer record_answer(const T& record, unsigned status = 200) {
    return json_answer(status, json::to_compact(record));
}

// The body read as record T; a body that does not read is answered 400
// with the reader's text.
template <class T>
Result<T, Answer> read_body(const Call& call) {
    auto v = json::decode<T>(call.body);
    if (!v.ok()) return fail(error_answer(400, "invalidBody", v.error().text()));
    return std::move(v).value();
}

// "If-Match: N" with the version the client last saw: the version, nothing
// without the header, or the 400 answer for a header that holds no number.
Result<std::optional<std::int64_t>, Answer> expected_version(const Call& call);

// Placeholder i read as an id; nothing when it is no UUID.
std::optional<text::Uuid> id_param(const Call& call, std::size_t i);
// A form-encoded path segment or query value ("+" is a space).
std::string form_decode(std::string_view text);
// The value of the first query pair with this name, decoded.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace quorvane::vendor_server
