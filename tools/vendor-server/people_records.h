/*
 * Describes the people and workspace answers twice: as plain structs that handlers fill, and as
 * json::Record specialisations that tie each JSON key to a struct member. A handler passes a
 * filled struct, or a vector of them, to record_answer. The specialisations sit in namespace
 * quorvane because json::Record belongs to it, and they must be visible wherever one of these
 * types is converted.
 */
#pragma once
// The answers about people and workspaces, in the shapes the desktop
// client reads: every key written, in the order the client's records list
// them, absent optional values as null.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::vendor_server {

// Used alone for the bearer's own account and in the user list, and nested in TokenAnswer, so a
// key changed in its record changes in all of them.
struct UserInfo {
    text::Uuid id;
    std::string email;
    std::string name;
    std::string avatar_url;
    bool is_admin = false;
};

// A workspace as one user sees it: `role` is that user's role in it.
struct WorkspaceInfo {
    text::Uuid id;
    std::string name;
    std::string role;
    text::DateTime created_at;
};

// One member as seen by others: the role comes from the membership, the remaining values from the
// user.
struct MemberInfo {
    text::Uuid user_id;
    std::string email;
    std::string name;
    std::string avatar_url;
    std::string role;
};

struct InviteInfo {
    std::string email;
    std::optional<text::Uuid> invited_by;
    text::DateTime created_at;
    // Empty until the invited address first signs in; later sign-ins leave the time as it was.
    std::optional<text::DateTime> accepted_at;
};

// The answer of the code exchange and of the token refresh.
struct TokenAnswer {
    std::string access_token;
    std::string refresh_token;
    UserInfo user;
};

}  // namespace quorvane::vendor_server

namespace quorvane {

template <>
struct json::Record<vendor_server::UserInfo> {
    using T = vendor_server::UserInfo;
    // The type name given here need not match the C++ name: WorkspaceInfo goes by "struct
    // Workspace" and TokenAnswer by "struct TokenResponse".
    static constexpr std::string_view expecting = "struct UserInfo";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("email", &T::email),
        json::required("name", &T::name),
        json::required("avatarUrl", &T::avatar_url),
        json::required("isAdmin", &T::is_admin),
    };
};

template <>
struct json::Record<vendor_server::WorkspaceInfo> {
    using T = vendor_server::WorkspaceInfo;
    static constexpr std::string_view expecting = "struct Workspace";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("name", &T::name),
        json::required("role", &T::role),
        json::required("createdAt", &T::created_at),
    };
};

template <>
struct json::Record<vendor_server::MemberInfo> {
    using T = vendor_server::MemberInfo;
    static constexpr std::string_view expecting = "struct Member";
    static constexpr auto fields = std::tuple{
        json::required("userId", &T::user_id), json::required("email", &T::email),
        json::required("name", &T::name),      json::required("avatarUrl", &T::avatar_url),
        json::required("role", &T::role),
    };
};

template <>
struct json::Record<vendor_server::InviteInfo> {
    using T = vendor_server::InviteInfo;
    static constexpr std::string_view expecting = "struct Invite";
    // The two optional members use nullable rather than required, so an open invitation still has
    // an "acceptedAt" key, holding null.
    static constexpr auto fields = std::tuple{
        json::required("email", &T::email),
        json::nullable("invitedBy", &T::invited_by),
        json::required("createdAt", &T::created_at),
        json::nullable("acceptedAt", &T::accepted_at),
    };
};

template <>
struct json::Record<vendor_server::TokenAnswer> {
    using T = vendor_server::TokenAnswer;
    static constexpr std::string_view expecting = "struct TokenResponse";
    // "user" is written through the UserInfo record above, as a nested object.
    static constexpr auto fields = std::tuple{
        json::required("accessToken", &T::access_token),
        json::required("refreshToken", &T::refresh_token),
        json::required("user", &T::user),
    };
};

}  // namespace quorvane
