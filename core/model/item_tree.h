#pragma once
// Walks of a project's item tree, depth first in document order. The results
// point into the project and stay valid while its item lists are unchanged.

#include <optional>
#include <vector>

#include "core/model/item.h"
#include "core/model/project.h"
#include "core/text/uuid.h"

namespace quorvane::model {

struct RequestWithFolders {
    const RequestItem* request = nullptr;
    std::vector<const Folder*> folders;  // outermost first; empty at the top level
};

// The first request with the id (folder ids never match), with the folders
// that enclose it.
std::optional<RequestWithFolders> find_request_with_folders(const Project& project, const text::Uuid& id);
// The same over any item list; the enclosing folders are appended to `folders`
// (left as given when nothing is found).
const RequestItem* find_request_with_folders_in_items(const std::vector<Item>& items, const text::Uuid& id,
                                                      std::vector<const Folder*>& folders);

// The first item, folder or request, with the id, for changes in place.
Item* find_request(Project& project, const text::Uuid& id);
Item* find_request_in_items(std::vector<Item>& items, const text::Uuid& id);

// Every request in run order, each with its own list of enclosing folders.
std::vector<RequestWithFolders> collect_project_requests(const Project& project);

}  // namespace quorvane::model
