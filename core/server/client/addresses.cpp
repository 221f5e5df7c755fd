/*
 * Builds both addresses by joining strings, without parsing the base URL: whatever host, port or
 * path it holds is carried over as written.
 */
#include "core/server/client/addresses.h"

#include "core/text/unicode.h"
#include "core/url/percent_encode.h"

namespace quorvane::server::client {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    // Only the text is lowered, so the prefix must be given in lower case.
    return text.size() >= prefix.size() && text::to_lower_ascii(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::string websocket_url(std::string_view base_url, std::string_view access_token) {
    std::string out;
    if (starts_with_ignoring_case(base_url, "https://")) {
        out = "wss://" + std::string(base_url.substr(8));
    } else if (starts_with_ignoring_case(base_url, "http://")) {
        out = "ws://" + std::string(base_url.substr(7));
    } else {
        out = std::string(base_url);
    }
    out += "/api/v1/ws?token=";
    url::append_percent_encoded(out, access_token, url::EncodeSet::NonUnreserved);
    return out;
}

std::string sign_in_start_url(std::string_view base_url, std::string_view nonce, std::uint16_t port) {
    return std::string(base_url) + "/auth/google/start?client=desktop&nonce=" + std::string(nonce) +
           "&port=" + std::to_string(port);
}

}  // namespace quorvane::server::client
