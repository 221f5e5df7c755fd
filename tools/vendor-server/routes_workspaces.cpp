// Workspaces, their members and the administrators' invitations.

#include <algorithm>

#include "access.h"
#include "request_bodies.h"
#include "route.h"
#include "state.h"

namespace quorvane::vendor_server {
namespace {

// Empty text counts as blank too, since the search finds nothing in it. The text is only tested,
// so a name is stored with the spaces it came with.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Callers compare the count with 1 after checking that the member they are about to change is an
// owner, so a count of 1 means it is that very member.
std::size_t owners(const Workspace& w) {
    return static_cast<std::size_t>(std::count_if(w.members.begin(), w.members.end(),
                                                  [](const Membership& m) { return m.role == "owner"; }));
}

Answer last_owner() {
    return error_answer(409, "lastOwner", "A workspace needs at least one owner.");
}

// All handlers here read call.user without a check. That holds because their routes ask for
// Access::signed_in, and serve() answers 401 before it calls such a handler without a user.
Answer list_workspaces(Context& ctx, const Call& call) {
    std::vector<WorkspaceInfo> mine;
    for (const auto& w : ctx.state.workspaces)
        if (!w.role_of(call.user->id).empty()) mine.push_back(ctx.state.info(w, call.user->id));
    return record_answer(mine);
}

Answer create_workspace(Context& ctx, const Call& call) {
    auto body = read_body<NameBody>(call);
    if (!body) return std::move(body).error();
    if (blank(body->name)) return error_answer(400, "invalidName", "A workspace needs a name.");
    // The creator goes in as owner at once, so a workspace never starts without one, which the
    // last-owner checks below rely on.
    Workspace& w = ctx.state.workspaces.emplace_back(
        Workspace{text::new_uuid_v7(), body->name, ctx.state.now(), {Membership{call.user->id, "owner"}}});
    ctx.state.notify("workspace", w.id, w);
    return record_answer(ctx.state.info(w, call.user->id), 201);
}

// Everything of the workspace goes with it: documents, suites and runs.
Answer delete_workspace(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    if (w->role_of(call.user->id) != "owner") return forbidden("Only owners can delete a workspace.");
    // The id is copied because the erasures below must not read it through w: the last one removes
    // the workspace itself.
    const text::Uuid id = w->id;
    for (DocKind kind : {DocKind::project, DocKind::environment})
        std::erase_if(ctx.state.documents(kind),
                      [&](const auto& entry) { return entry.second.workspace == id; });
    std::erase_if(ctx.state.suites, [&](const auto& entry) { return entry.second.workspace == id; });
    std::erase_if(ctx.state.runs, [&](const SuiteRunRecord& r) { return r.workspace_id == id; });
    // The notice reads *w, so it has to come before the workspace is erased.
    ctx.state.notify("workspace", id, *w);
    std::erase_if(ctx.state.workspaces, [&](const Workspace& x) { return x.id == id; });
    return no_content();
}

Answer list_members(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    std::vector<MemberInfo> members;
    for (const auto& m : w->members)
        members.push_back(ctx.state.member_info(m));
    return record_answer(members);
}

// Adds the user, or changes the member's role.
Answer set_member_role(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    if (w->role_of(call.user->id) != "owner") return forbidden("Only owners can change members.");
    auto body = read_body<RoleBody>(call);
    if (!body) return std::move(body).error();
    if (!known_role(body->role))
        return error_answer(400, "invalidRole", "A role is \"owner\", \"editor\" or \"viewer\".");
    auto user_id = id_param(call, 1);
    if (!user_id || !ctx.state.user(*user_id)) return not_found("User");
    auto it = std::find_if(w->members.begin(), w->members.end(),
                           [&](const Membership& m) { return m.user == *user_id; });
    if (it == w->members.end()) {
        // The iterator from insert() is kept because the insertion may invalidate the old one, and
        // the answer below reads the member through it.
        it = w->members.insert(w->members.end(), Membership{*user_id, body->role});
    } else {
        // Only taking the role from the sole owner is refused. With two owners one can step down
        // to editor; after that owners() is 1 and the other cannot. Setting an owner to "owner"
        // again passes.
        if (it->role == "owner" && body->role != "owner" && owners(*w) == 1) return last_owner();
        it->role = body->role;
    }
    ctx.state.notify("workspace", w->id, *w);
    return record_answer(ctx.state.member_info(*it));
}

// Owners remove anyone; every member may leave.
Answer remove_member(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    auto user_id = id_param(call, 1);
    if (!user_id || w->role_of(*user_id).empty()) return not_found("Member");
    if (*user_id != call.user->id && w->role_of(call.user->id) != "owner")
        return forbidden("Only owners can remove members.");
    if (w->role_of(*user_id) == "owner" && owners(*w) == 1) return last_owner();
    std::erase_if(w->members, [&](const Membership& m) { return m.user == *user_id; });
    // The removed user is no longer among the members in *w, so their id is passed along
    // separately.
    ctx.state.notify("workspace", w->id, *w, {*user_id});
    return no_content();
}

Answer not_admin() {
    return forbidden("Only administrators can manage invitations.");
}

InviteInfo invite_info(const Invite& i) {
    return InviteInfo{i.email, i.invited_by, i.created_at, i.accepted_at};
}

// Signed-in access alone does not open the invitation routes. Each of their handlers checks the
// admin flag first, before it reads a body or a parameter.
Answer list_invites(Context& ctx, const Call& call) {
    if (!call.user->admin) return not_admin();
    std::vector<InviteInfo> all;
    for (const auto& i : ctx.state.invites)
        all.push_back(invite_info(i));
    return record_answer(all);
}

Answer create_invite(Context& ctx, const Call& call) {
    if (!call.user->admin) return not_admin();
    auto body = read_body<EmailBody>(call);
    if (!body) return std::move(body).error();
    // The test asks only for an "@" with something on both sides: "a@b" passes, while "@b", "a@"
    // and "ab" are refused.
    const auto at = body->email.find('@');
    if (at == 0 || at == std::string::npos || at + 1 == body->email.size())
        return error_answer(400, "invalidEmail", "An invitation needs an e-mail address.");
    // Addresses are compared exactly as they were sent, and delete_invite() compares in the same
    // way.
    for (const auto& i : ctx.state.invites)
        if (i.email == body->email)
            return error_answer(409, "alreadyExists", "This address has been invited already.");
    const Invite& i = ctx.state.invites.emplace_back(Invite{body->email, call.user->id, ctx.state.now(), {}});
    return record_answer(invite_info(i), 201);
}

Answer delete_invite(Context& ctx, const Call& call) {
    if (!call.user->admin) return not_admin();
    const std::string email = form_decode(call.params[0]);
    // The number of erased entries tells whether the invitation existed, so deleting it a second
    // time answers not found.
    if (std::erase_if(ctx.state.invites, [&](const Invite& i) { return i.email == email; }) == 0)
        return not_found("Invitation");
    return no_content();
}

// Each "{}" becomes a parameter, counted from 0 in path order: the workspace is 0 and the member
// 1. Changing a pattern means changing the indexes in its handler.
constexpr Route kWorkspacesRoutes[] = {
    {"GET", "/api/v1/workspaces", Access::signed_in, list_workspaces},
    {"POST", "/api/v1/workspaces", Access::signed_in, create_workspace},
    {"DELETE", "/api/v1/workspaces/{}", Access::signed_in, delete_workspace},
    {"GET", "/api/v1/workspaces/{}/members", Access::signed_in, list_members},
    {"PUT", "/api/v1/workspaces/{}/members/{}", Access::signed_in, set_member_role},
    {"DELETE", "/api/v1/workspaces/{}/members/{}", Access::signed_in, remove_member},
    {"GET", "/api/v1/admin/invites", Access::signed_in, list_invites},
    {"POST", "/api/v1/admin/invites", Access::signed_in, create_invite},
    {"DELETE", "/api/v1/admin/invites/{}", Access::signed_in, delete_invite},
};

}  // namespace

// The span points into a constant array with static storage, so it stays valid for the whole run.
std::span<const Route> workspace_routes() {
    return kWorkspacesRoutes;
}

}  // namespace quorvane::vendor_server
