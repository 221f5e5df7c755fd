// Workspaces, their members, the server's invitations and users: each one
// authorised call whose answer is passed on as the records read from it.

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "core/server/records/answers.h"
#include "core/text/form_urlencoded.h"

namespace quorvane::commands {
namespace {

using server::client::Method;
namespace records = server::records;

std::string workspace_path(const text::Uuid& id) {
    return "/workspaces/" + text::to_string(id);
}

std::string member_path(const text::Uuid& workspace_id, const text::Uuid& user_id) {
    return workspace_path(workspace_id) + "/members/" + text::to_string(user_id);
}

// The e-mail is the one text of the caller that goes into a path: as one
// form-encoded segment, so "@", "+", "/" and "~" are escaped and a space
// is "+".
std::string invite_path(const std::string& email) {
    return "/admin/invites/" + text::form_encode_component(email);
}

std::optional<json::Value> one_member(const char* key, const std::string& text) {
    json::Value body = json::Value::object();
    body[key] = text;
    return std::optional<json::Value>(std::move(body));
}

}  // namespace

boost::asio::awaitable<CallResult> list_workspaces_call(CommandHost& host, NoArgs) {
    return record_call(host, Method::get, "/workspaces", std::nullopt, std::nullopt,
                       records::decode_workspaces);
}

boost::asio::awaitable<CallResult> create_workspace_call(CommandHost& host, NameArgs args) {
    return record_call(host, Method::post, "/workspaces", one_member("name", args.name), std::nullopt,
                       records::decode_workspace);
}

boost::asio::awaitable<CallResult> delete_workspace_call(CommandHost& host, WorkspaceIdArgs args) {
    return no_record_call(host, Method::del, workspace_path(args.workspace_id));
}

boost::asio::awaitable<CallResult> list_members_call(CommandHost& host, WorkspaceIdArgs args) {
    return record_call(host, Method::get, workspace_path(args.workspace_id) + "/members", std::nullopt,
                       std::nullopt, records::decode_members);
}

boost::asio::awaitable<CallResult> set_member_role_call(CommandHost& host, MemberRoleArgs args) {
    return record_call(host, Method::put, member_path(args.workspace_id, args.user_id),
                       one_member("role", args.role), std::nullopt, records::decode_member);
}

boost::asio::awaitable<CallResult> remove_member_call(CommandHost& host, MemberArgs args) {
    return no_record_call(host, Method::del, member_path(args.workspace_id, args.user_id));
}

boost::asio::awaitable<CallResult> list_users_call(CommandHost& host, NoArgs) {
    return record_call(host, Method::get, "/users", std::nullopt, std::nullopt, records::decode_users);
}

boost::asio::awaitable<CallResult> list_invites_call(CommandHost& host, NoArgs) {
    return record_call(host, Method::get, "/admin/invites", std::nullopt, std::nullopt,
                       records::decode_invites);
}

boost::asio::awaitable<CallResult> create_invite_call(CommandHost& host, EmailArgs args) {
    return record_call(host, Method::post, "/admin/invites", one_member("email", args.email), std::nullopt,
                       records::decode_invite);
}

boost::asio::awaitable<CallResult> delete_invite_call(CommandHost& host, EmailArgs args) {
    return no_record_call(host, Method::del, invite_path(args.email));
}

}  // namespace quorvane::commands
