/*
 * Builds the answers that handlers return and reads the typed parts of a call. Failures pass
 * through ErrorBody, whose Record names the JSON members, and record_answer, so they share one
 * shape. The readers report bad input through their results: expected_version with a ready 400
 * answer, id_param and query_value with nothing.
 */
#include "answer.h"

#include <charconv>

#include "core/text/form_urlencoded.h"
#include "core/text/utf8.h"

namespace quorvane::vendor_server {
namespace {

struct ErrorBody {
    std::string code;
    std::string message;
    std::optional<std::int64_t> current_version;
};

bool no_version(const std::optional<std::int64_t>& v) {
    return !v.has_value();
}

}  // namespace
}  // namespace quorvane::vendor_server

namespace quorvane {
// A specialization of json::Record has to stand in a namespace that encloses json, so
// vendor_server is closed above and opened again below.
template <>
struct json::Record<vendor_server::ErrorBody> {
    using T = vendor_server::ErrorBody;
    static constexpr std::string_view expecting = "struct ErrorBody";
    static constexpr auto fields = std::tuple{
        json::required("code", &T::code),
        json::required("message", &T::message),
        json::optional("currentVersion", &T::current_version).omit_if(vendor_server::no_version),
    };
};
}  // namespace quorvane

namespace quorvane::vendor_server {

Answer json_answer(unsigned status, std::string text) {
    return Answer{
        .status = status, .content_type = "application/json", .body = std::move(text), .headers = {}};
}

Answer html_answer(unsigned status, std::string_view html) {
    return Answer{.status = status,
                  .content_type = "text/html; charset=utf-8",
                  .body = std::string(html),
                  .headers = {}};
}

Answer no_content() {
    return Answer{.status = 204, .content_type = {}, .body = {}, .headers = {}};
}

Answer error_answer(unsigned status, std::string_view code, std::string_view message) {
    return record_answer(ErrorBody{std::string(code), std::string(message), std::nullopt}, status);
}

Answer version_conflict(std::int64_t current_version) {
    return record_answer(
        ErrorBody{"versionConflict", "The item was changed by someone else.", current_version}, 409);
}

// A missing header succeeds with an empty optional, so callers must tell "no version given" from a
// failure.
Result<std::optional<std::int64_t>, Answer> expected_version(const Call& call) {
    if (!call.if_match) return std::optional<std::int64_t>{};
    std::int64_t v = 0;
    const std::string_view text = *call.if_match;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "7" gives 7, while "7x" stops before the x and is
    // refused, as are an empty text and a number too big for 64 bits.
    if (ec != std::errc{} || end != text.data() + text.size())
        return fail(error_answer(400, "invalidVersion", "If-Match must hold a version number."));
    return std::optional<std::int64_t>(v);
}

std::optional<text::Uuid> id_param(const Call& call, std::size_t i) {
    if (i >= call.params.size()) return std::nullopt;
    auto id = text::parse_uuid(call.params[i]);
    if (!id.ok()) return std::nullopt;
    return *id;
}

// Plus signs are replaced before percent-decoding, so an encoded one survives: "a+b%2Bc" becomes
// "a b+c".
std::string form_decode(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return text::utf8_lossy(text::percent_decode(spaced));
}

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
    for (auto& [key, value] : text::form_parse(query))
        if (key == name) return value;
    return std::nullopt;
}

}  // namespace quorvane::vendor_server
