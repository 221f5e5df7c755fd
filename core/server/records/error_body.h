#pragma once
// The body of the server's error answers. Code and message default to the
// empty text; in the array form only the version's element is required.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"

namespace quorvane::server::records {

struct ErrorBody {
    std::string code;     // the server's short code ("alreadyExists"), or empty
    std::string message;  // its sentence, or empty
    // The server's version of the item, on a version conflict.
    std::optional<std::int64_t> current_version;
    friend bool operator==(const ErrorBody&, const ErrorBody&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::ErrorBody> {
    using T = server::records::ErrorBody;
    static constexpr std::string_view expecting = "struct ErrorBody";
    static constexpr auto fields = std::tuple{
        json::defaulted("code", &T::code),
        json::defaulted("message", &T::message),
        json::nullable("currentVersion", &T::current_version),
    };
};

}  // namespace quorvane
