/*
 * Turns the kept requests into one compact JSON array, using a record defined here because to_json
 * is its only user in this code; it must precede that function, which instantiates it.
 */
#include "request_log.h"

#include "core/json/record.h"

namespace quorvane {
template <>
struct json::Record<vendor_server::LoggedRequest> {
    using T = vendor_server::LoggedRequest;
    static constexpr std::string_view expecting = "struct LoggedRequest";
    static constexpr auto fields = std::tuple{
        json::required("method", &T::method), json::required("path", &T::path),
        json::required("query", &T::query),   json::required("headers", &T::headers),
        json::required("body", &T::body),
    };
};
}  // namespace quorvane

namespace quorvane::vendor_server {

std::string RequestLog::to_json() const {
    return json::to_compact(entries_);
}

}  // namespace quorvane::vendor_server
