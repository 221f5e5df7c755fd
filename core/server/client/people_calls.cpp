/*
 * Makes the calls about the signed-in user, workspaces, their members, users and invites. Each
 * function puts together a method, a path and, where needed, a body of one member, and returns the
 * awaitable of a shared helper; none is a coroutine itself. Calls that expect a record pass the
 * decoder that fixes their result type, while the deletions report only success or an error.
 * Errors reach the caller as the helpers give them.
 */
#include "core/server/client/people_calls.h"

#include <optional>
#include <utility>

#include "core/text/form_urlencoded.h"

namespace quorvane::server::client {
namespace {

// The text of a UUID is hex digits and hyphens, so it goes into the path without escaping.
std::string workspace_path(const text::Uuid& id) {
    return "/workspaces/" + text::to_string(id);
}

// Extends the workspace's path, so a member is always addressed within one workspace.
std::string member_path(const text::Uuid& workspace_id, const text::Uuid& user_id) {
    return workspace_path(workspace_id) + "/members/" + text::to_string(user_id);
}

// Builds a body such as {"name": "Team"}. The text is set as a JSON value, not joined into JSON
// text, so quotes in it cannot break the body. The optional is the form in which request_json is
// given its body.
std::optional<json::Value> one_member(const char* key, std::string text) {
    json::Value body = json::Value::object();
    body[key] = std::move(text);
    return std::optional<json::Value>(std::move(body));
}

}  // namespace

boost::asio::awaitable<Result<records::UserInfo, ServerError>> get_signed_in_user_call(
    std::shared_ptr<ServerClient> client) {
    return get_json(std::move(client), "/me", records::decode_user_info);
}

boost::asio::awaitable<Result<records::Workspace, ServerError>> create_workspace_call(
    std::shared_ptr<ServerClient> client, std::string name) {
    return request_json(std::move(client), Method::post, "/workspaces", std::nullopt,
                        one_member("name", std::move(name)), records::decode_workspace);
}

boost::asio::awaitable<Status<ServerError>> delete_workspace_call(std::shared_ptr<ServerClient> client,
                                                                  text::Uuid workspace_id) {
    return send_without_record(std::move(client), Method::del, workspace_path(workspace_id));
}

boost::asio::awaitable<Result<std::vector<records::Member>, ServerError>> list_members_call(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id) {
    // The same path without a user id names the whole list, hence the decoder for many members
    // instead of one.
    return get_json(std::move(client), workspace_path(workspace_id) + "/members", records::decode_members);
}

boost::asio::awaitable<Result<records::Member, ServerError>> set_member_role_call(
    std::shared_ptr<ServerClient> client, text::Uuid workspace_id, text::Uuid user_id, std::string role) {
    // The role is passed on as given, with no check of its value here; the answer is read as a
    // single member record.
    return request_json(std::move(client), Method::put, member_path(workspace_id, user_id), std::nullopt,
                        one_member("role", std::move(role)), records::decode_member);
}

boost::asio::awaitable<Status<ServerError>> remove_member_call(std::shared_ptr<ServerClient> client,
                                                               text::Uuid workspace_id, text::Uuid user_id) {
    return send_without_record(std::move(client), Method::del, member_path(workspace_id, user_id));
}

boost::asio::awaitable<Result<std::vector<records::UserInfo>, ServerError>> list_users_call(
    std::shared_ptr<ServerClient> client) {
    return get_json(std::move(client), "/users", records::decode_users);
}

boost::asio::awaitable<Result<std::vector<records::Invite>, ServerError>> list_invites_call(
    std::shared_ptr<ServerClient> client) {
    // Invites live under /admin and belong to no workspace, so no id is needed.
    return get_json(std::move(client), "/admin/invites", records::decode_invites);
}

boost::asio::awaitable<Result<records::Invite, ServerError>> create_invite_call(
    std::shared_ptr<ServerClient> client, std::string email) {
    return request_json(std::move(client), Method::post, "/admin/invites", std::nullopt,
                        one_member("email", std::move(email)), records::decode_invite);
}

boost::asio::awaitable<Status<ServerError>> delete_invite_call(std::shared_ptr<ServerClient> client,
                                                               std::string email) {
    // The email is the last path segment and must be encoded: a "/" in it would otherwise start a
    // new segment, and "a+b" goes out as "a%2Bb". The paths above need none of this, being fixed
    // text and UUIDs.
    return send_without_record(std::move(client), Method::del,
                               "/admin/invites/" + text::form_encode_component(email));
}

}  // namespace quorvane::server::client
