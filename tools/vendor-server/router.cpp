/*
 * Finds the handler for a request by trying the route tables in a fixed order and taking the first
 * row whose path and method both fit. A row that fits by path alone is remembered, so the caller
 * can tell a wrong method from an unknown path.
 */
#include <array>

#include "route.h"

namespace quorvane::vendor_server {
namespace {

// The segments of a pattern and a path match one for one; "{}" takes any
// non-empty segment.
bool match_pattern(std::string_view pattern, std::string_view path, std::vector<std::string>& params) {
    params.clear();
    std::size_t p = 0, q = 0;
    while (p < pattern.size() && q < path.size()) {
        // Searching from p + 1 skips the segment's own slash, so "/runs/{}" is compared as
        // "/runs", then "/{}"; with "/runs/42" the parameter is "42".
        std::size_t p_end = pattern.find('/', p + 1);
        std::size_t q_end = path.find('/', q + 1);
        if (p_end == std::string_view::npos) p_end = pattern.size();
        if (q_end == std::string_view::npos) q_end = path.size();
        std::string_view want = pattern.substr(p, p_end - p);
        std::string_view have = path.substr(q, q_end - q);
        if (want == "/{}") {
            // A lone "/" is an empty segment.
            if (have.size() < 2) return false;
            params.emplace_back(have.substr(1));
        } else if (want != have) {
            return false;
        }
        p = p_end;
        q = q_end;
    }
    // Both must be used up, or a longer path would match its own prefix.
    return p == pattern.size() && q == path.size();
}

}  // namespace

RouteMatch match_route(std::string_view method, std::string_view path) {
    const std::array tables{auth_routes(),   workspace_routes(), document_routes(), suite_routes(),
                            update_routes(), control_routes(),   harness_routes(),  list_routes()};
    RouteMatch found;
    std::vector<std::string> params;
    for (auto table : tables) {
        for (const Route& route : table) {
            if (!match_pattern(route.pattern, path, params)) continue;
            if (route.method != method) {
                found.path_known = true;
                continue;
            }
            // Points into the table behind the span, not into the local array.
            found.route = &route;
            found.params = std::move(params);
            return found;
        }
    }
    return found;
}

}  // namespace quorvane::vendor_server
