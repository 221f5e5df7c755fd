#pragma once
// The two addresses made from a server's base URL (without trailing "/"):
// the websocket address of the change feed and the browser address of the
// sign-in page.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::server::client {

// "https://" (in any letter case) becomes "wss://", "http://" "ws://",
// anything else stays; then "/api/v1/ws?token=" and the access token with
// every byte but A-Z a-z 0-9 - . _ ~ percent-encoded, so that a URL-safe
// token goes in unchanged and no token can end the query early.
std::string websocket_url(std::string_view base_url, std::string_view access_token);

// "{base}/auth/google/start?client=desktop&nonce={nonce}&port={port}"; the
// nonce is URL-safe as made, the port in decimal.
std::string sign_in_start_url(std::string_view base_url, std::string_view nonce, std::uint16_t port);

}  // namespace quorvane::server::client
