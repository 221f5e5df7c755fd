/*
 * Compares roles by exact name and builds the refusals through error_answer; an empty role marks a
 * caller who is no member.
 */
#include "access.h"

#include <string>

namespace quorvane::vendor_server {

bool known_role(std::string_view role) {
    return role == "owner" || role == "editor" || role == "viewer";
}

bool can_edit(std::string_view role) {
    return role == "owner" || role == "editor";
}

// call.user is read without a check, so only routes that require a user may call this. A
// placeholder that is no UUID also gives null.
Workspace* visible_workspace(State& state, const Call& call, std::size_t i) {
    auto id = id_param(call, i);
    if (!id) return nullptr;
    Workspace* w = state.workspace(*id);
    if (!w || w->role_of(call.user->id).empty()) return nullptr;
    return w;
}

Answer workspace_not_found() {
    return not_found("Workspace");
}

Answer not_found(std::string_view what) {
    return error_answer(404, "notFound", std::string(what) + " not found.");
}

Answer forbidden(std::string_view sentence) {
    return error_answer(403, "forbidden", sentence);
}

}  // namespace quorvane::vendor_server
