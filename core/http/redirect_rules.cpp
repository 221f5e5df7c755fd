/*
 * Decides from a status code, a method or a header name alone what a redirect changes, keeping no
 * state between calls. Header names are compared whole and in any ASCII case.
 */
#include "core/http/redirect_rules.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/text/unicode.h"

namespace quorvane::http {
namespace {

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return text::equals_ignoring_ascii_case(name, n); });
}

}  // namespace

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirect_drops_body(long status) {
    return status == 301 || status == 302 || status == 303;
}

// POST becomes GET after 302 but stays POST after 307. The method comparison is case-sensitive, so
// "get" after 302 comes back as "GET".
std::string redirected_method(long status, const std::string& method) {
    if (!redirect_drops_body(status) || method == "GET" || method == "HEAD") return method;
    return "GET";
}

bool is_body_header(std::string_view name) {
    return is_one_of(name, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
}

bool is_credential_header(std::string_view name) {
    return is_one_of(name, {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"});
}

}  // namespace quorvane::http
