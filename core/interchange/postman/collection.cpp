#include "core/interchange/postman/collection.h"

namespace quorvane::interchange::postman {

Result<PmCollection, json::Error> deserialize_pm_collection(std::string_view text) {
    // Collections carry members of their own (responses, cookies, tooling
    // data) that are read over at any depth; only what is kept nests
    // within the 127 levels.
    const text::Uuid project_id = text::new_uuid_v7();
    auto collection =
        json::decode<PmCollection>(text, json::ReadOptions{.limit_skipped_depth = false, .max_depth = 127});
    if (collection) collection->id = project_id;
    return collection;
}

}  // namespace quorvane::interchange::postman
