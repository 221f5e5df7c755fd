/*
 * Serves decoded projects from a small list ordered by use, with the oldest at the front. A lookup
 * reads the row first, and only an identical text spares the decode.
 */
#include "apps/desktop/native/store/project_cache.h"

#include <algorithm>
#include <utility>

#include "apps/desktop/native/store/document_codec.h"
#include "apps/desktop/native/store/document_rows.h"

namespace quorvane::store {

Result<std::optional<model::Project>, StoreError> ProjectCache::get(sqlite::Connection& db,
                                                                    const text::Uuid& id) {
    std::optional<std::string> text = QV_TRY(read_project_text(db, id));
    auto kept = std::find_if(entries_.begin(), entries_.end(), [&id](const Entry& e) { return e.id == id; });
    if (kept != entries_.end() && text && kept->text == *text) {
        std::rotate(kept, kept + 1, entries_.end());
        return std::optional<model::Project>(entries_.back().project);
    }
    // Reached when the text changed or the row is gone. Dropping the entry before decoding leaves
    // no stale one if decoding fails, and no second entry for the id.
    if (kept != entries_.end()) entries_.erase(kept);
    if (!text) return std::optional<model::Project>{};
    model::Project project = QV_TRY(decode_project(*text));
    keep(id, std::move(*text), project);
    return std::optional<model::Project>(std::move(project));
}

void ProjectCache::keep(const text::Uuid& id, std::string text, const model::Project& project) {
    if (text.size() > kMaxTextBytes) return;
    std::size_t bytes = text.size();
    for (const Entry& entry : entries_)
        bytes += entry.text.size();
    // The sum already counts the new text: with 10, 10 and 8 MiB held, adding 12 makes 40, so the
    // front entry goes and 30 fits.
    while (!entries_.empty() && (entries_.size() >= kMaxEntries || bytes > kMaxTextBytes)) {
        bytes -= entries_.front().text.size();
        entries_.erase(entries_.begin());
    }
    entries_.push_back({id, std::move(text), project});
}

}  // namespace quorvane::store
