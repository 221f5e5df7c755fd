/*
 * Walks the item tree to find a request or item by id, or to list the requests with their folders.
 * The walks share one scheme: a stack entry holds an item list and the index of its next item, a
 * folder pushes its own list, and a finished list is popped. Where enclosing folders are wanted, a
 * second list grows and shrinks along with the stack.
 */
#include "core/model/item_tree.h"

#include <utility>

namespace quorvane::model {

// The walks keep their own stack of open folders instead of recursing, so no
// tree, however deep, can exhaust the thread's stack.

const RequestItem* find_request_with_folders_in_items(const std::vector<Item>& items, const text::Uuid& id,
                                                      std::vector<const Folder*>& folders) {
    // Folders already given by the caller lie below this mark and must survive the walk.
    const std::size_t base = folders.size();
    std::vector<std::pair<const std::vector<Item>*, std::size_t>> stack{{&items, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            // The starting list has no folder of its own. With base 2 and one folder open the size
            // is 3, so finishing that folder drops it to 2; finishing the starting list then
            // removes nothing.
            if (folders.size() > base) folders.pop_back();
            continue;
        }
        // The index moves on before a folder is pushed, because emplace_back may reallocate the
        // stack and leave list and next dangling.
        const Item& item = (*list)[next++];
        if (const auto* folder = std::get_if<Folder>(&item.variant)) {
            folders.push_back(folder);
            stack.emplace_back(&folder->items, 0);
        } else if (const auto& request = std::get<RequestItem>(item.variant); request.id == id) {
            // Leaves without unwinding, so folders still holds the chain that leads to this
            // request.
            return &request;
        }
    }
    return nullptr;
}

std::optional<RequestWithFolders> find_request_with_folders(const Project& project, const text::Uuid& id) {
    RequestWithFolders found;
    found.request = find_request_with_folders_in_items(project.items, id, found.folders);
    if (!found.request) return std::nullopt;
    return found;
}

Item* find_request_in_items(std::vector<Item>& items, const text::Uuid& id) {
    std::vector<std::pair<std::vector<Item>*, std::size_t>> stack{{&items, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        Item& item = (*list)[next++];
        if (auto* folder = std::get_if<Folder>(&item.variant)) {
            // Tested before the folder's contents are entered, so a folder comes ahead of anything
            // inside it with the same id. The Item is returned, not the Folder, which lets the
            // caller replace the whole variant.
            if (folder->id == id) return &item;
            stack.emplace_back(&folder->items, 0);
        } else if (std::get<RequestItem>(item.variant).id == id) {
            return &item;
        }
    }
    return nullptr;
}

Item* find_request(Project& project, const text::Uuid& id) {
    return find_request_in_items(project.items, id);
}

std::vector<RequestWithFolders> collect_project_requests(const Project& project) {
    std::vector<RequestWithFolders> out;
    std::vector<const Folder*> folders;
    std::vector<std::pair<const std::vector<Item>*, std::size_t>> stack{{&project.items, 0}};
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            // An empty stack means the project's own list has ended, and that one pushed no
            // folder. With one folder open the stack holds two entries; popping one leaves one, so
            // the folder is dropped too.
            if (!folders.empty() && !stack.empty()) folders.pop_back();
            continue;
        }
        const Item& item = (*list)[next++];
        if (const auto* folder = std::get_if<Folder>(&item.variant)) {
            folders.push_back(folder);
            stack.emplace_back(&folder->items, 0);
        } else {
            // Copies the current chain, since folders keeps changing. For a folder A holding r1,
            // followed by r2, the result is r1 with A, then r2 with no folders.
            out.push_back({&std::get<RequestItem>(item.variant), folders});
        }
    }
    return out;
}

}  // namespace quorvane::model
