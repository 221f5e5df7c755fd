#pragma once
// Answers the web view's requests for the app's own origin.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/desktop/native/shell/assets.h"

namespace quorvane::shell {

inline constexpr std::string_view kScheme = "quorvane";
inline constexpr std::string_view kOrigin = "quorvane://localhost";

struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::string_view body;  // borrowed from the asset store
    std::vector<std::pair<std::string, std::string>> headers;
};

// The answer for a request path (without its query): the asset, or the
// page for any path the table lacks. HTML carries the content security
// policy. No cache header: a no-store asset was fetched twice by the view
// (once for the module preload, once for the import).
SchemeResponse answer_scheme_request(const AssetStore& assets, std::string_view path,
                                     std::string_view content_security_policy);

}  // namespace quorvane::shell
