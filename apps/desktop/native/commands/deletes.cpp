#include "apps/desktop/native/commands/deletes.h"

#include <optional>
#include <string>

#include "apps/desktop/native/commands/environments.h"
#include "apps/desktop/native/commands/projects.h"

namespace quorvane::commands {
namespace {

// Whether the row is shared: its workspace, or nothing for a local row or
// no row. The table name is one of ours, never the caller's text.
Result<std::optional<std::string>, store::StoreError> cached_workspace(store::sqlite::Connection& db,
                                                                       std::string_view table,
                                                                       const text::Uuid& id) {
    std::string sql = "SELECT workspace_id FROM ";
    sql.append(table).append(" WHERE id = ?1");
    auto statement = QV_TRY(db.prepare(sql));
    QV_TRY(statement.bind(1, text::to_string(id)));
    if (!QV_TRY(statement.step())) return std::optional<std::string>{};
    return QV_TRY(statement.read_optional_text(0));
}

}  // namespace

const DocumentKind kProjectKind{"projects", "project", delete_project_locally};
const DocumentKind kEnvironmentKind{"environments", "environment", delete_environment_locally};

Status<CommandError> check_shared_delete(AppState& state, const DocumentKind& kind, const text::Uuid& id) {
    auto workspace = QV_TRY(with_store(
        state, [&](store::sqlite::Connection& db) { return cached_workspace(db, kind.table, id); }));
    if (!workspace) {
        DatabaseGuard guard = QV_TRY(lock_database(state));
        return kind.delete_locally(guard.db(), id);
    }
    // Without a signed-in server client the server copy cannot be deleted,
    // and deleting only the local copy would let the next sync restore it.
    std::string message = "Connect to the server to delete a shared ";
    message.append(kind.word).append(".");
    return fail(command_error_new("offline", message));
}

Status<CommandError> delete_project(AppState& state, const text::Uuid& id) {
    return check_shared_delete(state, kProjectKind, id);
}

Status<CommandError> delete_environment(AppState& state, const text::Uuid& id) {
    return check_shared_delete(state, kEnvironmentKind, id);
}

}  // namespace quorvane::commands
