/*
 * Each answer is a plain struct paired with a json::Record specialisation, whose fields table ties
 * JSON keys to members. A command body returns the struct and the table settles its JSON shape.
 */
#pragma once
// The answers of the account commands: the signed-in status and the server
// settings.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/server/records/people.h"

namespace quorvane::commands {

struct AuthStatus {
    bool logged_in = false;
    std::optional<server::records::UserInfo> user;  // left out when none
    // Set together with logged_in when the server cannot be reached; the user then comes from the
    // session, not from a reply.
    bool offline = false;
};

inline AuthStatus signed_out() {
    return {};
}

struct ServerSettingsAnswer {
    std::optional<std::string> base_url;  // null: none configured
};

}  // namespace quorvane::commands

namespace quorvane {

template <>
struct json::Record<commands::AuthStatus> {
    using T = commands::AuthStatus;
    // True drops the key, so signed_out() is written with loggedIn false, offline false and no
    // user key, while an unset baseUrl is still written as null.
    static bool no_user(const std::optional<server::records::UserInfo>& user) { return !user; }
    static constexpr std::string_view expecting = "struct AuthStatus";
    static constexpr auto fields = std::tuple{
        json::required("loggedIn", &T::logged_in),
        json::optional("user", &T::user).omit_if(no_user),
        json::required("offline", &T::offline),
    };
};

template <>
struct json::Record<commands::ServerSettingsAnswer> {
    static constexpr std::string_view expecting = "struct ServerSettings";
    static constexpr std::string_view typescript_name = "ServerSettingsView";
    static constexpr auto fields = std::tuple{
        json::nullable("baseUrl", &commands::ServerSettingsAnswer::base_url),
    };
};

}  // namespace quorvane
