#pragma once
// The host parser and the IP address forms (used inside core/url).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/url/url.h"

namespace quorvane::url {

struct ParsedHost {
    HostKind kind = HostKind::None;
    std::string text;  // serialised
};

// Parses the host text of an authority; `opaque` for non-special schemes.
Result<ParsedHost, UrlError> parse_host(std::string_view input, bool opaque);

std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<Ipv6Address> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace quorvane::url
