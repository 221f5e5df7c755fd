#include "apps/desktop/native/shell/navigation.h"

#include "apps/desktop/native/shell/scheme.h"

namespace quorvane::shell {
namespace {

// True when uri is origin itself or a path below it; "quorvane://localhost.evil/"
// and "quorvane://localhost@x/" share the prefix but are other origins.
bool within(std::string_view uri, std::string_view origin) {
    if (origin.empty() || uri.substr(0, origin.size()) != origin) return false;
    const std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

bool main_document_allowed(std::string_view uri, std::string_view dev_origin) {
    return within(uri, kOrigin) || within(uri, dev_origin);
}

bool navigation_allowed(std::string_view uri, std::string_view dev_origin) {
    if (uri == "about:blank" || uri == "about:srcdoc") return true;
    if (uri.substr(0, 5) == "blob:") uri.remove_prefix(5);
    return within(uri, kOrigin) || within(uri, dev_origin);
}

}  // namespace quorvane::shell
