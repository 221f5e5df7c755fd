/*
 * Writes a Url back to text and derives its origin and effective port. append_href joins the
 * stored parts as they are, without encoding, so whatever fills a Url must store them already
 * encoded; append_query_pair does so for the pairs it adds. The scheme table in default_port also
 * decides which schemes count as special and which can have an origin other than "null".
 */
#include <string>

#include "core/url/percent_encode.h"
#include "core/url/url.h"

namespace quorvane::url {
namespace {

void append_href(std::string& out, const Url& url, bool credentials) {
    out += url.scheme;
    out += ':';
    // A host that is present but empty still writes "//"; only a missing host leaves it out.
    if (url.host_kind != HostKind::None) {
        out += "//";
        if (credentials && url.has_credentials()) {
            out += url.username;
            // An empty password drops its colon too, so "u:@" is written as "u@".
            if (!url.password.empty()) {
                out += ':';
                out += url.password;
            }
            out += '@';
        }
        out += url.host_and_port();
    } else if (!url.opaque_path && url.path.size() > 1 && url.path[0] == '/' && url.path[1] == '/') {
        // Without "/." the empty first segment would read back as an authority.
        out += "/.";
    }
    out += url.path;
    // A query that is present but empty keeps its "?", unlike an absent one; the fragment works
    // the same way.
    if (url.query) {
        out += '?';
        out += *url.query;
    }
    if (url.fragment) {
        out += '#';
        out += *url.fragment;
    }
}

}  // namespace

std::string_view url_error_text(UrlError e) {
    switch (e) {
        case UrlError::EmptyHost:
            return "empty host";
        case UrlError::IdnaError:
            return "invalid international domain name";
        case UrlError::InvalidPort:
            return "invalid port number";
        case UrlError::InvalidIpv4Address:
            return "invalid IPv4 address";
        case UrlError::InvalidIpv6Address:
            return "invalid IPv6 address";
        case UrlError::InvalidDomainCharacter:
            return "invalid domain character";
        case UrlError::RelativeUrlWithoutBase:
            return "relative URL without a base";
        case UrlError::RelativeUrlWithCannotBeABaseBase:
            return "relative URL with a cannot-be-a-base base";
        case UrlError::SetHostOnCannotBeABaseUrl:
            return "a cannot-be-a-base URL doesn\u2019t have a host to set";
        case UrlError::Overflow:
            return "URLs more than 4 GB are not supported";
    }
    // Reached only by a value outside the cases above.
    return "invalid URL";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// "file" is special but has no default port, so it is named separately.
bool Url::special() const {
    return scheme == "file" || default_port(scheme).has_value();
}

std::string Url::href() const {
    std::string out;
    append_href(out, *this, true);
    return out;
}

std::string Url::href_without_credentials() const {
    std::string out;
    append_href(out, *this, false);
    return out;
}

std::string Url::origin() const {
    // A file URL's origin is opaque, as is every non-special scheme's; a blob
    // URL takes the origin of the web URL it wraps.
    if (scheme == "blob" && opaque_path) {
        Result<Url, UrlError> inner = parse_url(path);
        if (inner.ok() && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
        return "null";
    }
    if (!default_port(scheme)) return "null";
    return scheme + "://" + host_and_port();
}

// Returns 0 when there is neither an explicit port nor a default for the scheme.
std::uint16_t Url::port_or_default() const {
    return port ? *port : default_port(scheme).value_or(0);
}

// Writes the port whenever one is set, without comparing it to the scheme's default.
std::string Url::host_and_port() const {
    std::string out = host;
    if (port) {
        out += ':';
        out += std::to_string(*port);
    }
    return out;
}

// Encodes both sides as form data, so a separator inside a value cannot split the pair: "a b" and
// "1&2" give "a+b=1%262".
void Url::append_query_pair(std::string_view name, std::string_view value) {
    if (!query) query.emplace();
    // An absent or empty query takes the first pair without a leading "&".
    if (!query->empty()) *query += '&';
    append_percent_encoded(*query, name, EncodeSet::Form);
    *query += '=';
    append_percent_encoded(*query, value, EncodeSet::Form);
}

}  // namespace quorvane::url
