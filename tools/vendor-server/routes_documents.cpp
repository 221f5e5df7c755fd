// Shared documents: the listings of a workspace, one document's create,
// read, update (with If-Match) and delete, and moving a project.

#include <algorithm>

#include "access.h"
#include "core/json/text_reader.h"
#include "documents.h"
#include "request_bodies.h"
#include "route.h"

namespace quorvane::vendor_server {
namespace {

Answer document_not_found() {
    return not_found("Document");
}
Answer read_only() {
    return forbidden("Viewers cannot change documents.");
}

// Checks no more than that the body is JSON; a syntax error becomes a 400 with the parser's own
// text. Create and update then read the id out of the value with document_id, which can refuse it
// in turn.
Result<json::Value, Answer> document_body(const Call& call) {
    auto doc = json::parse_value(call.body);
    if (!doc.ok()) return fail(error_answer(400, "invalidBody", doc.error().text()));
    return std::move(doc).value();
}

template <DocKind K>
Answer list_documents(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    // Pointers into the state's map, so sorting moves no document; nothing here changes the map
    // while they are in use.
    std::vector<const Document*> found;
    for (const auto& [id, d] : ctx.state.documents(K))
        if (d.workspace == w->id) found.push_back(&d);
    std::sort(found.begin(), found.end(),
              [](const Document* a, const Document* b) { return a->order < b->order; });
    std::vector<DocSummary> summaries;
    for (const Document* d : found)
        summaries.push_back(doc_summary(K, *d));
    return record_answer(summaries);
}

// The document's id comes from the document; a second upload of one id is
// refused with "alreadyExists", so a client that lost the first answer can
// tell its own upload from another's.
template <DocKind K>
Answer create_document(Context& ctx, const Call& call) {
    Workspace* w = visible_workspace(ctx.state, call, 0);
    if (!w) return workspace_not_found();
    // The role is checked before the body is read, so a viewer gets 403 even for a body that is
    // not JSON.
    if (!can_edit(w->role_of(call.user->id))) return read_only();
    auto doc = document_body(call);
    if (!doc) return std::move(doc).error();
    auto id = document_id(*doc);
    if (!id) return std::move(id).error();
    // The lookup covers the whole kind, not this workspace alone, so an id used in another
    // workspace is refused too. A project and an environment are kept apart by kind and are not
    // compared.
    if (ctx.state.documents(K).contains(*id))
        return error_answer(409, "alreadyExists", "A document with this id exists already.");
    return record_answer(remote_doc(store_document(ctx.state, K, *w, *id, std::move(doc).value())), 201);
}

// The document of placeholder 0 and the caller's role in its workspace:
// 404 for no such document, 403 for one in a workspace the caller is no
// member of.
struct Found {
    Document* doc = nullptr;
    Workspace* workspace = nullptr;
    std::string_view role;
};

template <DocKind K>
Result<Found, Answer> find_document(Context& ctx, const Call& call) {
    auto id = id_param(call, 0);
    if (!id) return fail(document_not_found());
    auto& docs = ctx.state.documents(K);
    auto it = docs.find(*id);
    if (it == docs.end()) return fail(document_not_found());
    Workspace* w = ctx.state.workspace(it->second.workspace);
    // A missing workspace and a caller who is no member both end as an empty role, so one test
    // covers them and the workspace in Found is not null on success.
    std::string_view role = w ? w->role_of(call.user->id) : std::string_view();
    if (role.empty()) return fail(forbidden("You are no member of this document's workspace."));
    return Found{&it->second, w, role};
}

template <DocKind K>
Answer get_document(Context& ctx, const Call& call) {
    auto found = find_document<K>(ctx, call);
    if (!found) return std::move(found).error();
    return record_answer(remote_doc(*found->doc));
}

// The checks go from the path inwards: document and membership, role, expected version, body, id,
// and last the comparison of versions. Nothing is stored before the last one has passed, so a
// refused update leaves the document as it was.
template <DocKind K>
Answer update_document(Context& ctx, const Call& call) {
    auto found = find_document<K>(ctx, call);
    if (!found) return std::move(found).error();
    if (!can_edit(found->role)) return read_only();
    auto expected = expected_version(call);
    if (!expected) return std::move(expected).error();
    auto doc = document_body(call);
    if (!doc) return std::move(doc).error();
    auto id = document_id(*doc);
    if (!id) return std::move(id).error();
    // The body carries an id of its own, and that id is what store_document gets. Without this
    // test a PUT to one path could write to another document.
    if (*id != found->doc->id)
        return error_answer(400, "invalidDocument", "The document's id differs from the one in the path.");
    // An empty optional means the caller named no version, and the update goes through. With a
    // stored version of 5, an expected 4 is a conflict that reports 5, and an expected 5 is
    // accepted.
    if (*expected && **expected != found->doc->version) return version_conflict(found->doc->version);
    return record_answer(
        remote_doc(store_document(ctx.state, K, *found->workspace, *id, std::move(doc).value())));
}

template <DocKind K>
Answer delete_document(Context& ctx, const Call& call) {
    auto found = find_document<K>(ctx, call);
    if (!found) return std::move(found).error();
    if (!can_edit(found->role)) return read_only();
    remove_document(ctx.state, K, found->doc->id);
    return no_content();
}

// The project goes with its environments and suites; each moved document
// takes the next version. Members of both workspaces hear of it.
Answer move_project(Context& ctx, const Call& call) {
    auto found = find_document<DocKind::project>(ctx, call);
    if (!found) return std::move(found).error();
    if (!can_edit(found->role)) return forbidden("Only editors and owners can move a project.");
    auto body = read_body<MoveBody>(call);
    if (!body) return std::move(body).error();
    Workspace* target = ctx.state.workspace(body->workspace_id);
    // A target the caller does not belong to gets the same 404 as one that does not exist; a
    // viewer there gets the 403 below.
    if (!target || target->role_of(call.user->id).empty()) return workspace_not_found();
    if (!can_edit(target->role_of(call.user->id)))
        return forbidden("Only editors and owners can move a project.");

    Document& project = *found->doc;
    // Both values are copies taken before the move: moved() overwrites project.workspace, and the
    // environment loop still has to compare with the old one.
    const std::vector<text::Uuid> old_members = found->workspace->member_ids();
    const text::Uuid source = project.workspace;
    // Changes the document in place, so code that reads it afterwards sees the new version: a
    // project at version 4 leaves here at 5, and the answer reports 5.
    auto moved = [&](Document& d, DocKind kind) {
        d.workspace = target->id;
        d.version += 1;
        d.updated_at = ctx.state.now();
        ctx.state.notify(kind_word(kind), d.id, *target, old_members);
    };
    moved(project, DocKind::project);
    MovedProject answer{target->id, project.version, {}};
    for (auto& [id, env] : ctx.state.documents(DocKind::environment)) {
        // An environment goes along when it sits in the source workspace and its document names
        // this project; the others stay behind.
        if (env.workspace != source || document_project(env.doc) != project.id) continue;
        moved(env, DocKind::environment);
        answer.environments.push_back(MovedDoc{id, env.version});
    }
    // Suites and runs are matched by project id alone. Their workspace has to follow the project
    // because the suite routes check membership against it: otherwise new members would get 403
    // and old ones would keep access.
    for (auto& [id, suite] : ctx.state.suites)
        if (suite.project == project.id) suite.workspace = target->id;
    for (auto& run : ctx.state.runs)
        if (run.project_id == project.id) run.workspace_id = target->id;
    return record_answer(answer);
}

// Handlers such as create_document read call.user without testing it, so these routes have to ask
// for Access::signed_in.
constexpr Route kDocumentsRoutes[] = {
    {"GET", "/api/v1/workspaces/{}/projects", Access::signed_in, list_documents<DocKind::project>},
    {"GET", "/api/v1/workspaces/{}/environments", Access::signed_in, list_documents<DocKind::environment>},
    {"POST", "/api/v1/workspaces/{}/projects", Access::signed_in, create_document<DocKind::project>},
    {"POST", "/api/v1/workspaces/{}/environments", Access::signed_in, create_document<DocKind::environment>},
    {"GET", "/api/v1/projects/{}", Access::signed_in, get_document<DocKind::project>},
    {"PUT", "/api/v1/projects/{}", Access::signed_in, update_document<DocKind::project>},
    {"DELETE", "/api/v1/projects/{}", Access::signed_in, delete_document<DocKind::project>},
    {"POST", "/api/v1/projects/{}/move", Access::signed_in, move_project},
    {"GET", "/api/v1/environments/{}", Access::signed_in, get_document<DocKind::environment>},
    {"PUT", "/api/v1/environments/{}", Access::signed_in, update_document<DocKind::environment>},
    {"DELETE", "/api/v1/environments/{}", Access::signed_in, delete_document<DocKind::environment>},
};

}  // namespace

std::span<const Route> document_routes() {
    return kDocumentsRoutes;
}

}  // namespace quorvane::vendor_server
