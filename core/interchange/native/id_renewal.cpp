/*
 * Replaces the ids in an imported document in place, walking the item tree recursively. Variables
 * are not touched.
 */
#include "core/interchange/native/id_renewal.h"

#include <variant>

#include "core/text/uuid.h"

namespace quorvane::interchange::native {

void renew_project_ids(ProjectExport& document) {
    // Must come before the loop below, which copies this id into the environments.
    document.project.id = text::new_uuid_v7();
    renew_item_ids(document.project.items);
    for (model::Environment& environment : document.environments) {
        environment.id = text::new_uuid_v7();
        environment.project_id = document.project.id;
    }
}

void renew_item_ids(std::vector<model::Item>& items) {
    // Recursion is bounded: a stored or imported document nests at most 127
    // levels of JSON, two per folder.
    for (model::Item& item : items) {
        if (auto* folder = std::get_if<model::Folder>(&item.variant)) {
            folder->id = text::new_uuid_v7();
            renew_item_ids(folder->items);
        } else {
            // An item that is not a folder is taken to be a request; std::get would throw on any
            // other alternative.
            auto& request = std::get<model::RequestItem>(item.variant);
            request.id = text::new_uuid_v7();
            for (model::Example& example : request.examples)
                example.id = text::new_uuid_v7();
        }
    }
}

}  // namespace quorvane::interchange::native
