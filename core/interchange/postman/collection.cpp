#include "core/interchange/postman/collection.h"

namespace quorvane::interchange::postman {

Result<PmCollection, json::Error> deserialize_pm_collection(std::string_view text) {
    // Collections carry members of their own (responses, cookies, tooling
    // data) that are read over at any depth; only what is kept nests
    // within the 127 levels.
    return json::decode<PmCollection>(text,
                                      json::ReadOptions{.limit_skipped_depth = false, .max_depth = 127});
}

}  // namespace quorvane::interchange::postman
