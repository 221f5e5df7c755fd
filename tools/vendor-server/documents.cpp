/*
 * Keeps the shared projects and environments inside State, one container per DocKind keyed by
 * UUID. A body is checked with document_id first, then store_document creates or replaces the
 * record and notifies the workspace, and remote_doc or doc_summary shapes the reply. Removing a
 * project also clears what hangs on it, calling the same removal again for its environments.
 */
#include "documents.h"

#include <vector>

namespace quorvane::vendor_server {

// A body that is no object, has no "id", has a non-text "id" or has text that is no UUID falls
// through to the same 400.
Result<text::Uuid, Answer> document_id(const json::Value& doc) {
    if (doc.is_object()) {
        auto it = doc.find("id");
        if (it != doc.end() && it->is_string()) {
            auto id = text::parse_uuid(it->get_ref<const std::string&>());
            if (id.ok()) return *id;
        }
    }
    return fail(error_answer(400, "invalidDocument", "A document is a JSON object with a UUID \"id\"."));
}

std::string document_name(const json::Value& doc) {
    if (!doc.is_object()) return {};
    auto it = doc.find("name");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Missing, non-text and malformed values all give nullopt, so such an environment belongs to no
// project and is not removed with one.
std::optional<text::Uuid> document_project(const json::Value& doc) {
    if (!doc.is_object()) return std::nullopt;
    auto it = doc.find("projectId");
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    auto id = text::parse_uuid(it->get_ref<const std::string&>());
    if (!id.ok()) return std::nullopt;
    return *id;
}

Document& store_document(State& state, DocKind kind, const Workspace& workspace, const text::Uuid& id,
                         json::Value doc) {
    auto& docs = state.documents(kind);
    auto it = docs.find(id);
    if (it == docs.end()) {
        // The order number is drawn only on creation; a replaced document keeps its place.
        it = docs.emplace(id, Document{id, workspace.id, 1, std::move(doc), state.now(), state.next_order()})
                 .first;
    } else {
        it->second.workspace = workspace.id;
        it->second.version += 1;
        it->second.doc = std::move(doc);
        it->second.updated_at = state.now();
    }
    state.notify(kind_word(kind), id, workspace);
    return it->second;
}

void remove_document(State& state, DocKind kind, text::Uuid id) {
    auto& docs = state.documents(kind);
    auto it = docs.find(id);
    if (it == docs.end()) return;
    // Copied before the erase, which destroys the record it is read from.
    const text::Uuid workspace_id = it->second.workspace;
    docs.erase(it);
    Workspace* w = state.workspace(workspace_id);
    if (w) state.notify(kind_word(kind), id, *w);
    if (kind != DocKind::project) return;
    // The ids are collected first because the nested calls erase from the container this loop
    // walks.
    std::vector<text::Uuid> environments;
    for (const auto& [env_id, env] : state.documents(DocKind::environment))
        if (env.workspace == workspace_id && document_project(env.doc) == id) environments.push_back(env_id);
    for (const auto& env_id : environments)
        remove_document(state, DocKind::environment, env_id);
    std::erase_if(state.suites, [&](const auto& entry) { return entry.second.project == id; });
    std::erase_if(state.runs, [&](const SuiteRunRecord& r) { return r.project_id == id; });
}

RemoteDoc remote_doc(const Document& d) {
    return RemoteDoc{d.id, d.workspace, d.version, d.doc};
}

// Carries no body, only the name drawn from it; the project is filled in for environments alone.
DocSummary doc_summary(DocKind kind, const Document& d) {
    return DocSummary{
        d.id,      d.workspace,  document_name(d.doc),
        d.version, d.updated_at, kind == DocKind::environment ? document_project(d.doc) : std::nullopt};
}

}  // namespace quorvane::vendor_server
