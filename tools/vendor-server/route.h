#pragma once
// The route tables: one per family of calls, each row a method, a path
// pattern ("{}" stands for one segment) and its handler.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer.h"

namespace quorvane::vendor_server {

class State;
class Scripts;
class RequestLog;
class Feed;
class Holds;

// What a handler may touch. The control calls use all of it; the API calls
// only the state.
struct Context {
    State& state;
    Scripts& scripts;
    RequestLog& log;
    Feed& feed;
    Holds& holds;
};

using Handler = Answer (*)(Context&, const Call&);

enum class Access {
    anyone,
    signed_in,  // a valid bearer token, else 401
};

struct Route {
    std::string_view method;
    std::string_view pattern;
    Access access;
    Handler handler;
};

std::span<const Route> auth_routes();
std::span<const Route> workspace_routes();
std::span<const Route> document_routes();
std::span<const Route> suite_routes();
std::span<const Route> update_routes();
std::span<const Route> control_routes();  // the server's state set up as other users would
std::span<const Route> harness_routes();  // scripts, the log, the feed, the clock
std::span<const Route> list_routes();     // long lists made from a count

struct RouteMatch {
    const Route* route = nullptr;  // the route of this method and path
    std::vector<std::string> params;
    bool path_known = false;  // some route has this path, under another method
};

RouteMatch match_route(std::string_view method, std::string_view path);

}  // namespace quorvane::vendor_server
