#pragma once
// The people and workspaces of the server: user accounts, the workspaces of
// the signed-in user with that user's role, workspace members and
// invitations. Each is read from the server's answers (object or array
// form, every element present) and written whole for the interface.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::server::records {

struct UserInfo {
    text::Uuid id;
    std::string email;
    std::string name;
    std::string avatar_url;  // carried through unchanged
    bool is_admin = false;
    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct Workspace {
    text::Uuid id;
    std::string name;
    std::string role;  // as the server names it; any text passes through
    text::DateTime created_at;
    friend bool operator==(const Workspace&, const Workspace&) = default;
};

struct Member {
    text::Uuid user_id;
    std::string email;
    std::string name;
    std::string avatar_url;
    std::string role;
    friend bool operator==(const Member&, const Member&) = default;
};

struct Invite {
    std::string email;  // also names the invitation when it is deleted
    std::optional<text::Uuid> invited_by;
    text::DateTime created_at;
    std::optional<text::DateTime> accepted_at;  // none while pending
    friend bool operator==(const Invite&, const Invite&) = default;
};

}  // namespace quorvane::server::records

namespace quorvane {

template <>
struct json::Record<server::records::UserInfo> {
    using T = server::records::UserInfo;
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
struct json::Record<server::records::Workspace> {
    using T = server::records::Workspace;
    static constexpr std::string_view expecting = "struct Workspace";
    static constexpr auto fields = std::tuple{
        json::required("id", &T::id),
        json::required("name", &T::name),
        json::required("role", &T::role),
        json::required("createdAt", &T::created_at),
    };
};

template <>
struct json::Record<server::records::Member> {
    using T = server::records::Member;
    static constexpr std::string_view expecting = "struct Member";
    static constexpr auto fields = std::tuple{
        json::required("userId", &T::user_id),
        json::required("email", &T::email),
        json::required("name", &T::name),
        json::required("avatarUrl", &T::avatar_url),
        json::required("role", &T::role),
    };
};

template <>
struct json::Record<server::records::Invite> {
    using T = server::records::Invite;
    static constexpr std::string_view expecting = "struct Invite";
    static constexpr auto fields = std::tuple{
        json::required("email", &T::email),
        json::nullable("invitedBy", &T::invited_by),
        json::required("createdAt", &T::created_at),
        json::nullable("acceptedAt", &T::accepted_at),
    };
};

}  // namespace quorvane
