#pragma once
// URLs as the WHATWG URL Standard parses and serialises them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::url {

// Why a text is not a URL. The texts are fixed (see url_error_text).
enum class UrlError {
    EmptyHost,                 // "empty host"
    IdnaError,                 // "invalid international domain name"
    InvalidPort,               // "invalid port number"
    InvalidIpv4Address,        // "invalid IPv4 address"
    InvalidIpv6Address,        // "invalid IPv6 address"
    InvalidDomainCharacter,    // "invalid domain character"
    RelativeUrlWithoutBase,    // "relative URL without a base"
    RelativeUrlWithCannotBeABaseBase,  // "relative URL with a cannot-be-a-base base"
    SetHostOnCannotBeABaseUrl,  // "a cannot-be-a-base URL doesn’t have a host to set"
    Overflow,                  // "URLs more than 4 GB are not supported"
};

std::string_view url_error_text(UrlError e);

enum class HostKind { None, Domain, Ipv4, Ipv6, Opaque, Empty };

// A parsed URL. Components hold their serialised (percent-encoded) text.
struct Url {
    std::string scheme;    // lower case, without ":"
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    HostKind host_kind = HostKind::None;
    std::string host;      // serialised: domain in ASCII, IPv4 dotted, IPv6 in brackets
    std::optional<std::uint16_t> port;  // absent when default for the scheme
    std::string path;      // serialised path ("/a/b"), or the opaque path
    bool opaque_path = false;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    bool special() const;
    std::string href() const;  // the full serialisation
    std::string origin() const;  // "scheme://host[:port]" for special schemes, "null" otherwise
    std::uint16_t port_or_default() const;  // 0 where the scheme has no default
    bool has_credentials() const { return !username.empty() || !password.empty(); }
    // The serialisation with username and password left out.
    std::string href_without_credentials() const;
};

std::optional<std::uint16_t> default_port(std::string_view scheme);

Result<Url, UrlError> parse_url(std::string_view input);
Result<Url, UrlError> parse_url(std::string_view input, const Url& base);

}  // namespace quorvane::url
