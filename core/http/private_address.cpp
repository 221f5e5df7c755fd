/*
 * Turns address text, socket addresses and URL hosts into one byte form and tests that form
 * against fixed private and local ranges. Both ways of building an address leave the bytes in
 * network order, which the range tests rely on when they read the leading bytes first. A URL host
 * is parsed and then passes through the same test as any other address.
 */
#include "core/http/private_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace quorvane::http {
namespace {

bool is_private_v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    if (a == 0 || a == 10 || a == 127) return true;
    if (a == 100 && b >= 64 && b <= 127) return true;
    if (a == 169 && b == 254) return true;
    if (a == 172 && b >= 16 && b <= 31) return true;
    if (a == 192 && b == 168) return true;
    if (a >= 224 && a <= 239) return true;
    return a == 255 && b == 255 && c == 255 && d == 255;
}

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress out;
    out.bytes[0] = a;
    out.bytes[1] = b;
    out.bytes[2] = c;
    out.bytes[3] = d;
    return out;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    std::string s(text);
    IpAddress out;
    if (inet_pton(AF_INET, s.c_str(), out.bytes.data()) == 1) return out;
    // Set before the second attempt because the flag, not the bytes, tells the two families apart.
    out.v6 = true;
    if (inet_pton(AF_INET6, s.c_str(), out.bytes.data()) == 1) return out;
    return std::nullopt;
}

std::optional<IpAddress> IpAddress::from_sockaddr(const sockaddr* address) {
    if (address == nullptr) return std::nullopt;
    IpAddress out;
    if (address->sa_family == AF_INET) {
        sockaddr_in in{};
        // Copying into a local of the right type avoids reading through a cast pointer. The caller
        // must supply storage as large as the family's full structure.
        std::memcpy(&in, address, sizeof in);
        std::memcpy(out.bytes.data(), &in.sin_addr, 4);
        return out;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, address, sizeof in6);
        out.v6 = true;
        std::memcpy(out.bytes.data(), &in6.sin6_addr, 16);
        return out;
    }
    return std::nullopt;
}

std::string IpAddress::text() const {
    char buf[INET6_ADDRSTRLEN] = {};
    inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), buf, sizeof buf);
    return buf;
}

bool is_private_or_local_address(const IpAddress& address) {
    const auto& b = address.bytes;
    if (!address.v6) return is_private_v4(b[0], b[1], b[2], b[3]);
    const bool first_80_zero = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; });
    if (first_80_zero && b[10] == 0xff && b[11] == 0xff) return is_private_v4(b[12], b[13], b[14], b[15]);
    const bool first_120_zero =
        first_80_zero && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 && b[14] == 0;
    if (first_120_zero && (b[15] == 0 || b[15] == 1)) return true;
    const unsigned group = (unsigned{b[0]} << 8) | b[1];
    // The mask keeps the top seven bits, so fc00 to fdff match: fd12 & fe00 is fc00.
    if ((group & 0xfe00) == 0xfc00) return true;
    // Here the top ten bits count: febf still gives fe80, but fec0 does not.
    if ((group & 0xffc0) == 0xfe80) return true;
    return group >= 0xff00;
}

bool is_private_url_host(const url::Url& u) {
    std::string_view host = u.host;
    if (u.host_kind == url::HostKind::Ipv6) {
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    } else if (u.host_kind != url::HostKind::Ipv4) {
        return false;
    }
    auto address = IpAddress::parse(host);
    return address && is_private_or_local_address(*address);
}

}  // namespace quorvane::http
