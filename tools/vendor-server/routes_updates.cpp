// The update feed: latest.json below the downloads address.

#include "route.h"
#include "state.h"

namespace quorvane::vendor_server {
namespace {

struct Manifest {
    std::string version;
};

}  // namespace
}  // namespace quorvane::vendor_server

namespace quorvane {
// The specialization has to stand in the namespace of the primary template, so the unnamed
// namespace closes before it and reopens after it. It must also precede the first use that would
// instantiate it, which is in latest().
template <>
struct json::Record<vendor_server::Manifest> {
    static constexpr std::string_view expecting = "struct Manifest";
    static constexpr auto fields = std::tuple{json::required("version", &vendor_server::Manifest::version)};
};
}  // namespace quorvane

namespace quorvane::vendor_server {
namespace {

// A status set in the state wins over the version and is answered with no body and no content
// type. The route is open to anyone, so call.user is null here.
Answer latest(Context& ctx, const Call&) {
    if (ctx.state.latest_status)
        return Answer{.status = *ctx.state.latest_status, .content_type = {}, .body = {}, .headers = {}};
    return record_answer(Manifest{ctx.state.latest_version});
}

constexpr Route kUpdatesRoutes[] = {
    {"GET", "/downloads/latest.json", Access::anyone, latest},
};

}  // namespace

std::span<const Route> update_routes() {
    return kUpdatesRoutes;
}

}  // namespace quorvane::vendor_server
