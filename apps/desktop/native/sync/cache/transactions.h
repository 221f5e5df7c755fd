#pragma once
// The transactions of sharing and moving a project.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/sync/cache/statements.h"

namespace quorvane::sync::cache {

// Shares a project: marks it uploaded, attaches its local-only environments; then reads their rows.
Result<std::vector<CachedDocument>, SqliteError> cache_transaction_a(Connection& db, DocKind kind,
                                                                     const text::Uuid& id,
                                                                     const text::Uuid& workspace_id,
                                                                     std::int64_t server_version,
                                                                     std::string_view uploaded);

// Before a shared project is deleted on the server to make it local again:
// its row and its environments' rows marked dirty, so that a pass meeting
// them after the server lost the project keeps them as copies rather than
// deleting clean rows. The flags as they were, to put back when the server
// keeps the project after all.
struct DirtyFlag {
    DocKind kind = DocKind::project;
    text::Uuid id;
    bool dirty = false;
    std::string doc;  // as read, so an edit made since keeps its mark
};
Result<std::vector<DirtyFlag>, SqliteError> mark_project_dirty(Connection& db, const text::Uuid& project_id);
// Each flag put back on its row while the row still holds the document read.
Status<SqliteError> restore_dirty_flags(Connection& db, const std::vector<DirtyFlag>& flags);

// Makes a shared project local only again: detach_from_workspace in a transaction of its own.
Status<SqliteError> cache_transaction_b(Connection& db, const text::Uuid& project_id);

// Moves a shared project: marks it and its moved environments uploaded into the new workspace.
// Each moved environment that has a local row is marked; an environment
// takes the answer's version only when it is the next one after its own (or
// it had none): a larger step means someone else wrote it meanwhile, and
// keeping the older version makes the next pull fetch that write.
Status<SqliteError> cache_transaction_c(Connection& db, const text::Uuid& project_id,
                                        const text::Uuid& workspace_id, std::int64_t project_version,
                                        std::string_view project_doc,
                                        const std::vector<server::records::MovedDoc>& moved_environments,
                                        const std::map<text::Uuid, CachedDocument>& local_environments);

}  // namespace quorvane::sync::cache
