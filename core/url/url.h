#pragma once
// URLs as the WHATWG URL Standard parses and serialises them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::url {

// Why a text is not a URL. The texts are fixed (see url_error_text).
enum class UrlError {
    EmptyHost,                         // "empty host"
    IdnaError,                         // "invalid international domain name"
    InvalidPort,                       // "invalid port number"
    InvalidIpv4Address,                // "invalid IPv4 address"
    InvalidIpv6Address,                // "invalid IPv6 address"
    InvalidDomainCharacter,            // "invalid domain character"
    RelativeUrlWithoutBase,            // "relative URL without a base"
    RelativeUrlWithCannotBeABaseBase,  // "relative URL with a cannot-be-a-base base"
    SetHostOnCannotBeABaseUrl,         // "a cannot-be-a-base URL doesn’t have a host to set"
    Overflow,                          // "URLs more than 4 GB are not supported"
};

std::string_view url_error_text(UrlError e);

// None: no host at all ("mailto:a"). Empty: an empty host ("file:///p").
// Opaque: the percent-encoded host of a non-special URL ("sc://h").
enum class HostKind { None, Domain, Ipv4, Ipv6, Opaque, Empty };

// The eight 16-bit pieces of an IPv6 address, most significant first.
using Ipv6Address = std::array<std::uint16_t, 8>;

// A parsed URL. Components hold their serialised (percent-encoded) text.
struct Url {
    std::string scheme;    // lower case, without ":"
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    HostKind host_kind = HostKind::None;
    std::string host;                   // serialised: domain in ASCII, IPv4 dotted, IPv6 in brackets
    std::optional<std::uint16_t> port;  // absent when default for the scheme
    // Serialised path ("/a/b"), or the opaque path. A path starting "//"
    // without a host is written with "/." in front by href().
    std::string path;
    bool opaque_path = false;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    bool special() const;
    std::string href() const;  // the full serialisation
    // "scheme://host[:port]" for http, https, ws, wss and ftp; a blob URL
    // takes its inner http(s) URL's origin; "null" otherwise (file included).
    std::string origin() const;
    std::uint16_t port_or_default() const;  // 0 where the scheme has no default
    bool has_credentials() const { return !username.empty() || !password.empty(); }
    // The serialisation with username and password left out.
    std::string href_without_credentials() const;

    // "host" or "host:port" (the port only when it is not the default).
    std::string host_and_port() const;
    // The address of an IP-literal host; none for every other host kind.
    std::optional<std::uint32_t> ipv4() const;
    std::optional<Ipv6Address> ipv6() const;

    // Appends name=value, form-encoded (a space becomes "+"), to the query,
    // after "&" when the query is not empty; the existing query is kept as is.
    void append_query_pair(std::string_view name, std::string_view value);
};

std::optional<std::uint16_t> default_port(std::string_view scheme);

Result<Url, UrlError> parse_url(std::string_view input);
Result<Url, UrlError> parse_url(std::string_view input, const Url& base);

}  // namespace quorvane::url
