#include "apps/desktop/native/sync/sync_report.h"

#include <iterator>

namespace quorvane::sync {

std::string document_message(std::string_view failure, std::string_view id) {
    std::string out(failure);
    out.append(" (id ").append(id).append(")");
    return out;
}

void merge_sync_report(SyncReport& total, SyncReport part) {
    for (ShadowedCopy& copy : part.shadowed)
        copy.message += total.messages.size();
    total.pulled += part.pulled;
    total.uploaded += part.uploaded;
    total.removed += part.removed;
    total.conflicts.insert(total.conflicts.end(), std::make_move_iterator(part.conflicts.begin()),
                           std::make_move_iterator(part.conflicts.end()));
    total.messages.insert(total.messages.end(), std::make_move_iterator(part.messages.begin()),
                          std::make_move_iterator(part.messages.end()));
    total.shadowed.insert(total.shadowed.end(), std::make_move_iterator(part.shadowed.begin()),
                          std::make_move_iterator(part.shadowed.end()));
    if (part.workspaces) total.workspaces = std::move(part.workspaces);
}

}  // namespace quorvane::sync
