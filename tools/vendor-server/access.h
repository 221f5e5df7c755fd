#pragma once
// Who may do what in a workspace, and the answers that refuse.

#include <string_view>

#include "answer.h"
#include "state.h"

namespace quorvane::vendor_server {

bool known_role(std::string_view role);  // "owner", "editor" or "viewer"
bool can_edit(std::string_view role);    // owners and editors write documents and suites

// The workspace of placeholder i when the caller is one of its members;
// nothing for an unknown workspace and for one the caller cannot see.
Workspace* visible_workspace(State& state, const Call& call, std::size_t i);

Answer workspace_not_found();
Answer not_found(std::string_view what);  // "{what} not found."
Answer forbidden(std::string_view sentence);

}  // namespace quorvane::vendor_server
