// Control calls that set the server's state up as other users would have:
// users, tokens (a signed-in start without the browser), workspaces with
// members, documents, and the end of a suite run.

#include <algorithm>

#include "access.h"
#include "documents.h"
#include "route.h"
#include "suites.h"

namespace quorvane::vendor_server {
namespace {

// Only the address is required; a name left out stays empty and the user is no admin.
struct NewUser {
    std::string email;
    std::string name;
    bool admin = false;
};
struct NewUserAnswer {
    text::Uuid id;
};
// A test may fix either token, both or neither; one left out is handed to State::grant as an empty
// optional.
struct TokenRequest {
    std::string email;
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
};
struct TokenPair {
    std::string access_token;
    std::string refresh_token;
};
// The address must belong to a user that exists already; members are not created along with the
// workspace.
struct NewMember {
    std::string email;
    std::string role;
};
struct NewWorkspace {
    std::string name;
    std::vector<NewMember> members;
};
// Lists the members in full, unlike WorkspaceInfo, which shows only one user's role.
struct WorkspaceAnswer {
    text::Uuid id;
    std::string name;
    text::DateTime created_at;
    std::vector<MemberInfo> members;
};
// The kind arrives as plain text and is checked by put_document, which can then answer with its
// own error code. The document stays raw JSON.
struct PutDocument {
    text::Uuid workspace_id;
    std::string kind;
    json::Value doc;
};
// What a test reports as a run's outcome. Only the status has to be sent, so the initial value of
// passed never stands in for a missing one.
struct FinishRun {
    RunStatus status = RunStatus::passed;
    std::vector<StoredResult> results;
    std::optional<run::RunSummary> summary;
    std::optional<std::string> error;
    // As a mail server or the run itself left them, for a test that shows them.
    std::optional<NotificationStatus> notification;
    std::optional<std::string> notification_error;
    std::vector<std::string> warnings;
};

}  // namespace
}  // namespace quorvane::vendor_server

namespace quorvane {
using namespace vendor_server;
// The unnamed namespace is closed for these records and reopened after them: a specialisation has
// to stand in a namespace enclosing json::Record, and before the handlers, whose read_body and
// record_answer calls instantiate it.
template <>
struct json::Record<NewUser> {
    static constexpr std::string_view expecting = "struct NewUser";
    static constexpr auto fields =
        std::tuple{json::required("email", &NewUser::email), json::defaulted("name", &NewUser::name),
                   json::defaulted("admin", &NewUser::admin)};
};
template <>
struct json::Record<NewUserAnswer> {
    static constexpr std::string_view expecting = "struct NewUserAnswer";
    static constexpr auto fields = std::tuple{json::required("id", &NewUserAnswer::id)};
};
template <>
struct json::Record<TokenRequest> {
    static constexpr std::string_view expecting = "struct TokenRequest";
    // The tokens are optional rather than defaulted, so the handler can tell a token left out from
    // an empty one.
    static constexpr auto fields = std::tuple{json::required("email", &TokenRequest::email),
                                              json::optional("accessToken", &TokenRequest::access_token),
                                              json::optional("refreshToken", &TokenRequest::refresh_token)};
};
template <>
struct json::Record<TokenPair> {
    static constexpr std::string_view expecting = "struct TokenPair";
    static constexpr auto fields = std::tuple{json::required("accessToken", &TokenPair::access_token),
                                              json::required("refreshToken", &TokenPair::refresh_token)};
};
template <>
struct json::Record<NewMember> {
    static constexpr std::string_view expecting = "struct NewMember";
    static constexpr auto fields =
        std::tuple{json::required("email", &NewMember::email), json::required("role", &NewMember::role)};
};
template <>
struct json::Record<NewWorkspace> {
    static constexpr std::string_view expecting = "struct NewWorkspace";
    // A workspace sent without "members" is created with none.
    static constexpr auto fields = std::tuple{json::required("name", &NewWorkspace::name),
                                              json::defaulted("members", &NewWorkspace::members)};
};
template <>
struct json::Record<WorkspaceAnswer> {
    static constexpr std::string_view expecting = "struct WorkspaceAnswer";
    static constexpr auto fields =
        std::tuple{json::required("id", &WorkspaceAnswer::id), json::required("name", &WorkspaceAnswer::name),
                   json::required("createdAt", &WorkspaceAnswer::created_at),
                   json::required("members", &WorkspaceAnswer::members)};
};
template <>
struct json::Record<PutDocument> {
    static constexpr std::string_view expecting = "struct PutDocument";
    static constexpr auto fields =
        std::tuple{json::required("workspaceId", &PutDocument::workspace_id),
                   json::required("kind", &PutDocument::kind), json::required("doc", &PutDocument::doc)};
};
template <>
struct json::Record<FinishRun> {
    static constexpr std::string_view expecting = "struct FinishRun";
    // Defaulted lists come out empty when left out, while the optional values stay unset; finish
    // relies on that to decide whether to touch the notification.
    static constexpr auto fields = std::tuple{
        json::required("status", &FinishRun::status), json::defaulted("results", &FinishRun::results),
        json::optional("summary", &FinishRun::summary), json::optional("error", &FinishRun::error),
        json::optional("notification", &FinishRun::notification),
        json::optional("notificationError", &FinishRun::notification_error),
        json::defaulted("warnings", &FinishRun::warnings)};
};
}  // namespace quorvane

namespace quorvane::vendor_server {
namespace {

// The address identifies a user throughout these calls, so a second user with the same one is
// refused with 409 and nothing is changed.
Answer add_user(Context& ctx, const Call& call) {
    auto body = read_body<NewUser>(call);
    if (!body) return std::move(body).error();
    if (ctx.state.user_by_email(body->email))
        return error_answer(409, "alreadyExists", "A user with this address exists already.");
    return record_answer(NewUserAnswer{ctx.state.add_user(body->email, body->name, body->admin).id}, 201);
}

Answer issue_tokens(Context& ctx, const Call& call) {
    auto body = read_body<TokenRequest>(call);
    if (!body) return std::move(body).error();
    const User* user = ctx.state.user_by_email(body->email);
    if (!user) return not_found("User");
    // Both chosen tokens are checked before the grant is made, so a clash on the refresh token
    // does not leave the access token issued.
    for (const auto& chosen : {body->access_token, body->refresh_token})
        if (chosen && ctx.state.token_in_use(*chosen))
            return error_answer(409, "alreadyExists", "This token is in use already.");
    const Grant& g = ctx.state.grant(user->id, body->access_token, body->refresh_token);
    return record_answer(TokenPair{g.access_token, g.refresh_token});
}

// The workspace is built in a local value and stored only after every member has passed. An
// unknown address gives 404 and an unknown role 400, and the first bad member ends the call with
// the state unchanged.
Answer add_workspace(Context& ctx, const Call& call) {
    auto body = read_body<NewWorkspace>(call);
    if (!body) return std::move(body).error();
    Workspace w{text::new_uuid_v7(), body->name, ctx.state.now(), {}};
    for (const auto& m : body->members) {
        const User* user = ctx.state.user_by_email(m.email);
        if (!user) return not_found("User " + m.email);
        if (!known_role(m.role))
            return error_answer(400, "invalidRole", "A role is \"owner\", \"editor\" or \"viewer\".");
        w.members.push_back(Membership{user->id, m.role});
    }
    // Filled before the workspace is moved into the state below; afterwards w no longer holds its
    // name or members.
    WorkspaceAnswer answer{w.id, w.name, w.created_at, {}};
    for (const auto& m : w.members)
        answer.members.push_back(ctx.state.member_info(m));
    // From here on the stored element is used, so the notification sees the full member list.
    const Workspace& stored = ctx.state.workspaces.emplace_back(std::move(w));
    ctx.state.notify("workspace", stored.id, stored);
    return record_answer(answer, 201);
}

// A document without an id gets one.
Answer put_document(Context& ctx, const Call& call) {
    auto body = read_body<PutDocument>(call);
    if (!body) return std::move(body).error();
    if (body->kind != "project" && body->kind != "environment")
        return error_answer(400, "invalidKind", "A document's kind is \"project\" or \"environment\".");
    // Anything but "project" can only be "environment" here, thanks to the check above.
    const DocKind kind = body->kind == "project" ? DocKind::project : DocKind::environment;
    Workspace* w = ctx.state.workspace(body->workspace_id);
    if (!w) return workspace_not_found();
    // Only a missing id is filled in. One that is present but malformed is left alone and refused
    // by document_id, as is a body that is not an object.
    if (body->doc.is_object() && !body->doc.contains("id"))
        body->doc["id"] = text::to_string(text::new_uuid_v7());
    auto id = document_id(body->doc);
    if (!id) return std::move(id).error();
    // Has to be read before the store, after which the id is always present. A first put answers
    // 201 with version 1, a second put of the same id 200 with version 2.
    const bool fresh = !ctx.state.documents(kind).contains(*id);
    const Document& d = store_document(ctx.state, kind, *w, *id, std::move(body->doc));
    return record_answer(remote_doc(d), fresh ? 201 : 200);
}

// The checks run from the run to the body: an unknown run gives 404, a finished one 409 even if
// the body is bad, and only then is the body read. Nothing is written to the run until all have
// passed.
Answer finish(Context& ctx, const Call& call) {
    auto id = id_param(call, 0);
    // An id that does not parse is treated like an unknown run, so both give 404.
    SuiteRunRecord* r = id ? ctx.state.run(*id) : nullptr;
    if (!r) return not_found("Run");
    if (r->summary.status != RunStatus::running)
        return error_answer(409, "runFinished", "This run has finished already.");
    auto body = read_body<FinishRun>(call);
    if (!body) return std::move(body).error();
    // Storing "running" again would leave the run open, and a later call could finish it a second
    // time.
    if (body->status == RunStatus::running)
        return error_answer(400, "invalidStatus", "A finished run is passed, failed, error or interrupted.");
    // The outcome goes through finish_run first; the lines after it then put the test's own values
    // over the summary it leaves.
    finish_run(ctx.state, *r, body->status, std::move(body->results), body->summary, std::move(body->error));
    // Replaced only when the test sent one, whereas the notification error and warnings are
    // overwritten each time, and so cleared when left out.
    if (body->notification) r->summary.notification = body->notification;
    r->summary.notification_error = std::move(body->notification_error);
    r->summary.warnings = std::move(body->warnings);
    return record_answer(*r);
}

// Every run in the order they started, so a test can finish the one the
// interface started without a token of its own.
Answer list_runs(Context& ctx, const Call&) {
    return record_answer(ctx.state.runs);
}

// These rows need no bearer token, so a test can set up users before any token exists. The "{}" in
// the finish row is the parameter that finish reads at index 0.
constexpr Route kControlRoutes[] = {
    {"POST", "/_control/users", Access::anyone, add_user},
    {"POST", "/_control/tokens", Access::anyone, issue_tokens},
    {"POST", "/_control/workspaces", Access::anyone, add_workspace},
    {"POST", "/_control/documents", Access::anyone, put_document},
    {"GET", "/_control/runs", Access::anyone, list_runs},
    {"POST", "/_control/runs/{}/finish", Access::anyone, finish},
};

}  // namespace

// The span only views the static table, which lives as long as the program, so the routes found in
// it can be kept by pointer.
std::span<const Route> control_routes() {
    return kControlRoutes;
}

}  // namespace quorvane::vendor_server
