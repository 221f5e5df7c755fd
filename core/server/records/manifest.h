#pragma once
// The update feed's record: the newest release's version text. The feed is
// one JSON object; an array, however it reads, is no feed.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"

namespace quorvane::server::records {

struct Manifest {
    std::string version;
    friend bool operator==(const Manifest&, const Manifest&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::Manifest> {
    static constexpr std::string_view expecting = "struct Manifest";
    static constexpr json::Forms forms = json::Forms::object_only;
    static constexpr auto fields = std::tuple{json::required("version", &server::records::Manifest::version)};
};

}  // namespace quorvane
