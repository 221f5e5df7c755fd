#pragma once
// The answer of the sign-in code exchange and of the token refresh.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/server/records/people.h"

namespace quorvane::server::records {

struct TokenResponse {
    std::string access_token;   // the bearer token of later calls
    std::string refresh_token;  // what the credential store keeps
    UserInfo user;              // required even where only the tokens are used
    friend bool operator==(const TokenResponse&, const TokenResponse&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::TokenResponse> {
    using T = server::records::TokenResponse;
    static constexpr std::string_view expecting = "struct TokenResponse";
    static constexpr auto fields = std::tuple{
        json::required("accessToken", &T::access_token),
        json::required("refreshToken", &T::refresh_token),
        json::required("user", &T::user),
    };
};

}  // namespace quorvane
