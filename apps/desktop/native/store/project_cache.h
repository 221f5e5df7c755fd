#pragma once
// Projects as they were last decoded, each beside the stored text it was
// decoded from, so that running requests of one project again and again
// does not decode the whole document for every request.
//
// The stored text is still read every time and compared byte for byte: the
// cache answers only for a text it has decoded before, so whoever wrote the
// row since (a save, an import, the sync engine, another process) and
// however, the answer is the decode of what is stored now, and a text the
// reader refuses is refused as before.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/text/uuid.h"

namespace quorvane::store {

// Used with one connection, under the same lock.
class ProjectCache {
  public:
    // What get_project_doc answers, through the cache.
    Result<std::optional<model::Project>, StoreError> get(sqlite::Connection& db, const text::Uuid& id);

  private:
    // A few projects, their texts at most this much in all (the least
    // recently used go first); a larger document is decoded every time, as
    // it would be without the cache, rather than held twice.
    static constexpr std::size_t kMaxEntries = 4;
    static constexpr std::size_t kMaxTextBytes = std::size_t{32} << 20;
    struct Entry {
        text::Uuid id;
        std::string text;
        model::Project project;
    };
    void keep(const text::Uuid& id, std::string text, const model::Project& project);

    std::vector<Entry> entries_;  // the most recently used last
};

}  // namespace quorvane::store
