/*
 * Gives each small request body a struct and a json::Record that names its single required key. A
 * handler calls read_body with the struct type, returns the error answer if the body does not fit,
 * and otherwise uses the typed member. A new body needs both halves, the struct and its record.
 */
#pragma once
// The small request bodies of the API and the control calls: one member
// each, read strictly like every other record.

#include <string>
#include <string_view>
#include <tuple>

#include "core/json/record.h"
#include "core/text/uuid.h"

namespace quorvane::vendor_server {

struct CodeBody {
    std::string code;
};
// Read by both the token refresh and the sign-out, so a change to its shape affects the two calls.
struct RefreshBody {
    std::string refresh_token;
};
struct NameBody {
    std::string name;
};
struct RoleBody {
    std::string role;
};
struct EmailBody {
    std::string email;
};
// The only body here whose member is not plain text: the value has to be a UUID, so a handler
// receives it parsed already.
struct MoveBody {
    text::Uuid workspace_id;
};
struct ScheduleBody {
    std::string schedule;
};

}  // namespace quorvane::vendor_server

namespace quorvane {

// The record stands outside vendor_server because json::Record is a template of the enclosing
// namespace quorvane.
template <>
struct json::Record<vendor_server::CodeBody> {
    static constexpr std::string_view expecting = "struct CodeBody";
    static constexpr auto fields = std::tuple{json::required("code", &vendor_server::CodeBody::code)};
};
template <>
struct json::Record<vendor_server::RefreshBody> {
    static constexpr std::string_view expecting = "struct RefreshBody";
    // The JSON key is camel case while the member is snake case; the string is what clients must
    // send.
    static constexpr auto fields =
        std::tuple{json::required("refreshToken", &vendor_server::RefreshBody::refresh_token)};
};
template <>
struct json::Record<vendor_server::NameBody> {
    static constexpr std::string_view expecting = "struct NameBody";
    static constexpr auto fields = std::tuple{json::required("name", &vendor_server::NameBody::name)};
};
template <>
struct json::Record<vendor_server::RoleBody> {
    static constexpr std::string_view expecting = "struct RoleBody";
    static constexpr auto fields = std::tuple{json::required("role", &vendor_server::RoleBody::role)};
};
template <>
struct json::Record<vendor_server::EmailBody> {
    static constexpr std::string_view expecting = "struct EmailBody";
    static constexpr auto fields = std::tuple{json::required("email", &vendor_server::EmailBody::email)};
};
template <>
struct json::Record<vendor_server::MoveBody> {
    static constexpr std::string_view expecting = "struct MoveBody";
    static constexpr auto fields =
        std::tuple{json::required("workspaceId", &vendor_server::MoveBody::workspace_id)};
};
template <>
struct json::Record<vendor_server::ScheduleBody> {
    static constexpr std::string_view expecting = "struct ScheduleBody";
    static constexpr auto fields =
        std::tuple{json::required("schedule", &vendor_server::ScheduleBody::schedule)};
};

}  // namespace quorvane
