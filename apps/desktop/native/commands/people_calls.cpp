// Workspaces, their members, the server's invitations and users: each one
// call of the server client whose answer is passed on as the records read
// from it.

#include "apps/desktop/native/commands/calls.h"
#include "apps/desktop/native/commands/server_access.h"
#include "core/server/client/people_calls.h"

namespace quorvane::commands {

namespace client = server::client;

// No co_await here, so this is a plain function: it returns server_call's awaitable and the caller
// does the waiting.
boost::asio::awaitable<Answer<std::vector<server::records::Workspace>>> list_workspaces_call(CommandHost& host, NoArgs) {
    return server_call(host, client::list_workspaces_call);
}

// The client:: prefix is needed: unqualified, the name would mean this very function. args ends
// when the function returns while the awaitable lives on, so the name is moved into the call;
// never pass a view into args.
boost::asio::awaitable<Answer<server::records::Workspace>> create_workspace_call(CommandHost& host, NameArgs args) {
    return server_call(host, client::create_workspace_call, std::move(args.name));
}

// A Unit answer means success has no record to pass on.
boost::asio::awaitable<Answer<Unit>> delete_workspace_call(CommandHost& host, WorkspaceIdArgs args) {
    return server_call(host, client::delete_workspace_call, args.workspace_id);
}

boost::asio::awaitable<Answer<std::vector<server::records::Member>>> list_members_call(CommandHost& host, WorkspaceIdArgs args) {
    return server_call(host, client::list_members_call, args.workspace_id);
}

// The arguments go in the order workspace, user, role.
boost::asio::awaitable<Answer<server::records::Member>> set_member_role_call(CommandHost& host, MemberRoleArgs args) {
    return server_call(host, client::set_member_role_call, args.workspace_id, args.user_id,
                       std::move(args.role));
}

// The workspace and user together name the membership to remove.
boost::asio::awaitable<Answer<Unit>> remove_member_call(CommandHost& host, MemberArgs args) {
    return server_call(host, client::remove_member_call, args.workspace_id, args.user_id);
}

// Takes no workspace id, unlike the member list above.
boost::asio::awaitable<Answer<std::vector<server::records::UserInfo>>> list_users_call(CommandHost& host, NoArgs) {
    return server_call(host, client::list_users_call);
}

boost::asio::awaitable<Answer<std::vector<server::records::Invite>>> list_invites_call(CommandHost& host, NoArgs) {
    return server_call(host, client::list_invites_call);
}

boost::asio::awaitable<Answer<server::records::Invite>> create_invite_call(CommandHost& host, EmailArgs args) {
    return server_call(host, client::create_invite_call, std::move(args.email));
}

// An invitation is named by its email, as when it was created, so no id is needed.
boost::asio::awaitable<Answer<Unit>> delete_invite_call(CommandHost& host, EmailArgs args) {
    return server_call(host, client::delete_invite_call, std::move(args.email));
}

}  // namespace quorvane::commands
