#include "core/http/redirect_rules.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/http/header_check.h"

namespace quorvane::http {
namespace {

void drop_named(run::HeaderList& rows, std::initializer_list<std::string_view> names) {
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const run::HeaderPair& row) {
                                  return std::any_of(names.begin(), names.end(), [&](std::string_view n) {
                                      return ascii_iequals(row.first, n);
                                  });
                              }),
               rows.end());
}

}  // namespace

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool redirect_drops_body(long status) {
    return status == 301 || status == 302 || status == 303;
}

std::string redirected_method(long status, const std::string& method) {
    if (!redirect_drops_body(status) || method == "GET" || method == "HEAD") return method;
    return "GET";
}

void drop_body_headers(run::HeaderList& rows) {
    drop_named(rows, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
}

void drop_credential_headers(run::HeaderList& rows) {
    drop_named(rows, {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"});
}

}  // namespace quorvane::http
