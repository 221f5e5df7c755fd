/*
 * Finds the embedded asset for a request path, reading an empty path or "/" as /index.html, and
 * adds the policy header to HTML alone; the body is a view, so the store must outlive the
 * response.
 */
#include "apps/desktop/native/shell/scheme.h"

namespace quorvane::shell {

SchemeResponse answer_scheme_request(const AssetStore& assets, std::string_view path,
                                     std::string_view content_security_policy) {
    const Asset& asset = assets.lookup(path.empty() || path == "/" ? std::string_view("/index.html") : path);
    SchemeResponse response;
    response.content_type = asset.content_type;
    response.body = asset.bytes;
    if (asset.content_type == "text/html") {
        response.headers.emplace_back("Content-Security-Policy", std::string(content_security_policy));
    }
    return response;
}

}  // namespace quorvane::shell
