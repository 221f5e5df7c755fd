/*
 * Keeps local documents from being lost when the server's state replaces or removes them, by
 * saving them as new documents under new ids. Each of the two entry points runs in a single
 * transaction: it reads the rows into memory, inserts the copies, moves local values where the
 * original goes away, and commits at the end. An error returns before the commit, so the
 * transaction is rolled back and no half-made copy remains. The conflicts returned describe which
 * originals were copied, and where to.
 */
#include "apps/desktop/native/sync/cache/conflict_copies.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/sqlite/transaction.h"
#include "core/json/text_reader.h"

namespace quorvane::sync::cache {
namespace {

// item_id and name describe the original row, so the name comes without the "conflicted copy"
// suffix; copy_id points to the new one.
SyncConflict new_conflict(DocKind kind, const CachedDocument& row, const text::Uuid& copy_id,
                          ConflictReason reason, text::DateTime time) {
    SyncConflict conflict;
    conflict.id = text::new_uuid_v7();
    conflict.kind = kind;
    conflict.item_id = row.id;
    conflict.name = document_name(row.doc);
    conflict.copy_id = copy_id;
    conflict.reason = reason;
    conflict.at = time;
    return conflict;
}

// A new id, a document carrying it, and the row that holds it.
Result<text::Uuid, SqliteError> insert_copy(Connection& db, DocKind kind, const CachedDocument& row,
                                            const std::optional<std::string>& name,
                                            const std::optional<text::Uuid>& project_id) {
    // The same id goes into the JSON and the row, so the two agree. An absent name or project_id
    // leaves that field of the document as it was.
    const text::Uuid copy_id = text::new_uuid_v7();
    const json::Value copy = QV_TRY(rewrite_document_identity(row.doc, copy_id, name, project_id));
    QV_TRY(insert_local_copy(db, kind, copy_id, copy));
    return copy_id;
}

}  // namespace

std::string document_name(std::string_view doc) {
    // Read as parse_value reads the text (the later of two "name" keys
    // wins, and a text that does not read names nothing), but scanned
    // rather than held: a document of many megabytes costs no tree.
    json::TextReader reader(doc);
    // Text that does not start an object has no name, and the result is empty.
    if (reader.skip_ws() != '{' || !reader.enter()) return {};
    std::string name;
    bool first = true;
    for (;;) {
        auto key = reader.object_next_key(first);
        if (!key) return {};
        if (!*key) break;
        const bool is_name = **key == "name";
        if (!reader.colon()) return {};
        if (is_name && reader.skip_ws() == '"') {
            reader.eat();
            auto text = reader.owned_string();
            if (!text) return {};
            name = std::move(text).value();
        } else {
            // A later "name" that is no string still overrides an earlier one:
            // {"name":"a","name":5} gives an empty name, not "a".
            if (is_name) name.clear();
            if (!reader.skip_value()) return {};
        }
    }
    reader.leave();
    // Anything after the closing brace makes the whole text unreadable, so a name already found is
    // dropped.
    if (!reader.end_object() || !reader.end()) return {};
    return name;
}

std::string conflicted_copy_name(std::string_view name, text::DateTime time) {
    using namespace std::chrono;
    // Rounds down to midnight, and what remains is the time of day. 90061 seconds after the epoch
    // give the day 1970-01-02 and the clock 01:01:01, so "Plan" becomes "Plan (conflicted copy
    // 1970-01-02 01:01)". Seconds are left out, and no time zone is applied. Rounding down instead
    // of towards zero keeps the clock positive before 1970 as well.
    const sys_days day = floor<days>(time.seconds);
    const year_month_day date(day);
    const hh_mm_ss clock(time.seconds - day);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u %02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()));
    std::string out(name);
    out.append(" (conflicted copy ").append(stamp).append(")");
    return out;
}

Result<json::Value, SqliteError> rewrite_document_identity(std::string_view doc, const text::Uuid& new_id,
                                                           const std::optional<std::string>& name,
                                                           const std::optional<text::Uuid>& project_id) {
    auto value = json::parse_value(doc);
    // Wraps the JSON error in a SqliteError so that callers have one error type to pass on.
    if (!value) return fail(SqliteError{SQLITE_ERROR, value.error().text()});
    // A document that is valid JSON but no object has no fields to set and is returned unchanged.
    if (value->is_object()) {
        (*value)["id"] = text::to_string(new_id);
        if (name) (*value)["name"] = *name;
        if (project_id) (*value)["projectId"] = text::to_string(*project_id);
    }
    return std::move(value).value();
}

// With `remote`, the server's version takes over the row and the local one lives on as a copy;
// without it, the local row moves to the copy's id. When `remote` is for another id or is refused,
// the function returns before the commit, which undoes the transaction. The id is compared first,
// so a document for another id is not written at all.
Result<std::optional<SyncConflict>, SqliteError> keep_conflicted_copy(Connection& db, DocKind kind,
                                                                      const text::Uuid& id,
                                                                      const std::optional<RemoteDoc>& remote,
                                                                      ConflictReason reason,
                                                                      text::DateTime time) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    // Read before the server's version is stored: this in-memory row is what the copy is made from
    // once the table holds the new text.
    const std::optional<CachedDocument> row = QV_TRY(select_cached_row(db, kind, id));
    // There is nothing local to preserve, so no conflict is reported.
    if (!row) {
        if (remote) QV_TRY(store_remote_document(db, kind, *remote));
        QV_TRY(transaction.commit());
        return std::optional<SyncConflict>{};
    }
    // A server copy that may not take the row's place (another document's,
    // or one the store refuses) leaves the row as it is and makes no copy.
    if (remote && (remote->id != id || !QV_TRY(store_remote_document(db, kind, *remote))))
        return std::optional<SyncConflict>{};
    const text::Uuid copy_id = QV_TRY(
        insert_copy(db, kind, *row, conflicted_copy_name(document_name(row->doc), time), std::nullopt));
    // The original id disappears in this case, so its local values have to follow the copy. When
    // the server's version stays under the old id, the values stay with it.
    if (!remote) {
        QV_TRY(rekey_local_values(db, kind, id, copy_id));
        // A table name cannot be a bound parameter; it comes from the fixed strings of table_of,
        // while the id is bound.
        std::string sql = "DELETE FROM ";
        sql.append(table_of(kind)).append(" WHERE id = ?1");
        QV_TRY(db.execute(sql, text::to_string(id)));
    }
    QV_TRY(transaction.commit());
    return std::optional<SyncConflict>(new_conflict(kind, *row, copy_id, reason, time));
}

Result<std::vector<SyncConflict>, SqliteError> remove_gone_project(Connection& db,
                                                                   const text::Uuid& project_id,
                                                                   text::DateTime time) {
    auto transaction = QV_TRY(store::sqlite::Transaction::begin(db));
    std::vector<SyncConflict> conflicts;
    const std::optional<CachedDocument> project = QV_TRY(select_cached_row(db, DocKind::project, project_id));
    // An unknown project is no error: the result is an empty list.
    if (!project) {
        QV_TRY(transaction.commit());
        return conflicts;
    }
    const std::vector<CachedDocument> environments = QV_TRY(select_project_environment_rows(db, project_id));
    // Points into `environments`, which is const and outlives every use of these pointers.
    std::vector<const CachedDocument*> to_copy;
    // A dirty project takes all its environments along. For a clean one, those that are dirty or
    // have no workspace are copied: of one dirty, one without a workspace and one clean with a
    // workspace, the first two.
    for (const CachedDocument& environment : environments)
        if (project->dirty || environment.dirty || !environment.workspace_id) to_copy.push_back(&environment);

    if (project->dirty || !to_copy.empty()) {
        // A clean project is copied only to hold the copied environments.
        const text::Uuid project_copy =
            QV_TRY(insert_copy(db, DocKind::project, *project,
                               conflicted_copy_name(document_name(project->doc), time), std::nullopt));
        QV_TRY(rekey_local_values(db, DocKind::project, project_id, project_copy));
        // Conflicts are reported at one level. A dirty project with three environments yields a
        // single conflict, for the project; a clean one with two copied environments yields two,
        // one for each of them.
        if (project->dirty)
            conflicts.push_back(new_conflict(DocKind::project, *project, project_copy,
                                             ConflictReason::deleted_on_server, time));
        for (const CachedDocument* environment : to_copy) {
            // The environment keeps its name, since the renamed project already marks the copy,
            // and its projectId is set to the copied project so that it belongs there.
            const text::Uuid copy =
                QV_TRY(insert_copy(db, DocKind::environment, *environment, std::nullopt, project_copy));
            QV_TRY(rekey_local_values(db, DocKind::environment, environment->id, copy));
            if (!project->dirty)
                conflicts.push_back(new_conflict(DocKind::environment, *environment, copy,
                                                 ConflictReason::deleted_on_server, time));
        }
    }

    // Runs whether or not copies were made, and after the rows and local values have been carried
    // over. Sharing the transaction with the copies means the removal and the copies take effect
    // together or not at all.
    QV_TRY(store::delete_project_statements(db, project_id));
    QV_TRY(transaction.commit());
    return conflicts;
}

}  // namespace quorvane::sync::cache
