#pragma once
// The signed-in user, workspaces, their members, the server's users and
// invitations: each one authorised call, its 2xx answer read as the records
// of answers.h (or not read at all). The workspace list itself is
// list_workspaces_call of typed_calls.h.

#include <memory>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "core/server/client/typed_calls.h"
#include "core/server/records/people.h"
#include "core/text/uuid.h"

namespace quorvane::server::client {

// GET /me.
boost::asio::awaitable<Result<records::UserInfo, ServerError>> get_signed_in_user_call(
    std::shared_ptr<ServerClient> client);

// POST /workspaces {"name"}.
boost::asio::awaitable<Result<records::Workspace, ServerError>> create_workspace_call(
    std::shared_ptr<ServerClient> client, std::string name);
// DELETE /workspaces/{id}.
boost::asio::awaitable<Status<ServerError>> delete_workspace_call(std::shared_ptr<ServerClient> client,
                                                                  text::Uuid workspace_id);

// GET /workspaces/{id}/members.
boost::asio::awaitable<Result<std::vector<records::Member>, ServerError>> list_members_call(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id);
// PUT /workspaces/{id}/members/{userId} {"role"}.
boost::asio::awaitable<Result<records::Member, ServerError>> set_member_role_call(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, text::Uuid user_id, std::string role);
// DELETE /workspaces/{id}/members/{userId}.
boost::asio::awaitable<Status<ServerError>> remove_member_call(std::shared_ptr<ServerClient> client,
                                                               text::Uuid workspace_id, text::Uuid user_id);

// GET /users.
boost::asio::awaitable<Result<std::vector<records::UserInfo>, ServerError>> list_users_call(
    std::shared_ptr<ServerClient> client);

// GET /admin/invites.
boost::asio::awaitable<Result<std::vector<records::Invite>, ServerError>> list_invites_call(
    std::shared_ptr<ServerClient> client);
// POST /admin/invites {"email"}.
boost::asio::awaitable<Result<records::Invite, ServerError>> create_invite_call(
    std::shared_ptr<ServerClient> client, std::string email);
// DELETE /admin/invites/{email}: the e-mail is the one text of the caller
// that goes into a path, as one form-encoded segment, so "@", "+", "/" and
// "~" are escaped and a space is "+".
boost::asio::awaitable<Status<ServerError>> delete_invite_call(std::shared_ptr<ServerClient> client,
                                                               std::string email);

}  // namespace quorvane::server::client
