#include "scripts.h"

namespace quorvane::vendor_server {

std::optional<Script> Scripts::take(std::string_view method, std::string_view path) {
    for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
        if (it->method != method || it->path != path) continue;
        Script used = *it;
        if (--it->times == 0) scripts_.erase(it);
        return used;
    }
    return std::nullopt;
}

}  // namespace quorvane::vendor_server
