/*
 * Builds and merges sync reports. Message texts sit in one list, and the failed and shadowed
 * entries point into it by index, so whatever appends or merges must keep each index on its own
 * text.
 */
#include "apps/desktop/native/sync/sync_report.h"

#include <iterator>

namespace quorvane::sync {

std::string document_message(std::string_view failure, std::string_view id) {
    std::string out(failure);
    out.append(" (id ").append(id).append(")");
    return out;
}

void add_document_failure(SyncReport& report, DocKind kind, std::string_view id, std::string name,
                          std::string message) {
    // The index is taken before the push below, so it names the slot the message is about to fill:
    // 2 when two are already there.
    report.failed.push_back(DocumentFailure{DocumentFailure::Step::download, kind, std::string(id),
                                            std::move(name), report.messages.size()});
    report.messages.push_back(std::move(message));
}

void merge_sync_report(SyncReport& total, SyncReport part) {
    // The part's indexes count from its own first message. They must shift before total.messages
    // grows below: with 3 messages in the total, the part's 0 becomes 3.
    for (ShadowedCopy& copy : part.shadowed)
        copy.message += total.messages.size();
    for (DocumentFailure& failure : part.failed)
        failure.message += total.messages.size();
    total.pulled += part.pulled;
    total.uploaded += part.uploaded;
    total.removed += part.removed;
    total.conflicts.insert(total.conflicts.end(), std::make_move_iterator(part.conflicts.begin()),
                           std::make_move_iterator(part.conflicts.end()));
    total.messages.insert(total.messages.end(), std::make_move_iterator(part.messages.begin()),
                          std::make_move_iterator(part.messages.end()));
    total.shadowed.insert(total.shadowed.end(), std::make_move_iterator(part.shadowed.begin()),
                          std::make_move_iterator(part.shadowed.end()));
    total.failed.insert(total.failed.end(), std::make_move_iterator(part.failed.begin()),
                        std::make_move_iterator(part.failed.end()));
    total.covered.uploads = total.covered.uploads || part.covered.uploads;
    total.covered.downloads = total.covered.downloads || part.covered.downloads;
    // The later part's value wins; a part without one leaves the total's in place.
    if (part.covered.document) total.covered.document = std::move(part.covered.document);
    if (part.workspaces) total.workspaces = std::move(part.workspaces);
}

}  // namespace quorvane::sync
