#pragma once
// The private-address guard: which addresses an executor that sends on
// behalf of other people must never reach.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.h"

struct sockaddr;

namespace quorvane::http {

// An IPv4 or IPv6 address in network byte order (IPv4 in bytes 0 to 3).
struct IpAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    // Dotted IPv4 or IPv6 text without brackets.
    static std::optional<IpAddress> parse(std::string_view text);
    // The address of an AF_INET or AF_INET6 socket address.
    static std::optional<IpAddress> from_sockaddr(const sockaddr* address);
    std::string text() const;  // IPv6 without brackets
    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// The guard's own error object; it travels inside client errors as a cause
// of kind CauseKind::BlockedAddress.
struct BlockedAddress {};

bool is_private_or_local_address(const IpAddress& address);

// True when the URL's host is an IPv4 or IPv6 literal in a private or local
// range; a host name is checked only when it is resolved.
bool is_private_url_host(const url::Url& url);

}  // namespace quorvane::http
