/*
 * Maps a captured response to JSON through one field table. All six members are required, so a
 * partial response doesn't read. The body needs its own codec because it holds raw octets, which a
 * JSON string can't carry unless they are valid text.
 */
#pragma once
// JSON form of a captured response; the body travels as Base64 text.

#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/run/http_response.h"
#include "core/run/prepared_request_json.h"

namespace quorvane {

template <>
struct json::Record<run::HttpResponse> {
    static constexpr std::string_view expecting = "struct HttpResponse";
    static constexpr auto fields = std::tuple{
        json::required("status", &run::HttpResponse::status),
        json::required("statusText", &run::HttpResponse::status_text),
        json::required("headers", &run::HttpResponse::headers),
        json::required("body", &run::HttpResponse::body).with<json::Base64>(),
        json::required("timeMs", &run::HttpResponse::time_ms),
        json::required("sizeBytes", &run::HttpResponse::size_bytes),
    };
};

}  // namespace quorvane
