/*
 * Builds the variables a request runs with and writes back what its scripts changed.
 * load_run_context reads the project, the environment if one is asked for, and the globals, and
 * merges each scope's rows from local_values into its variables. After the run that same context
 * serves as the baseline: the scripts' final maps are compared with it, and just the differences
 * reach the database. The context must therefore stay as loaded until the write-back is done.
 */
#include "apps/desktop/native/store/run_variables.h"

#include <utility>

#include "apps/desktop/native/store/environments.h"
#include "apps/desktop/native/store/globals.h"
#include "apps/desktop/native/store/local_values.h"
#include "apps/desktop/native/store/projects.h"
#include "apps/desktop/native/store/sqlite/transaction.h"
#include "apps/desktop/native/store/variable_overlay.h"

namespace quorvane::store {

// `store` keeps its default value, since message() reads it only for the other kind. Two such
// errors compare equal when kind name and id match.
RunContextError RunContextError::missing(std::string kind_name, const text::Uuid& missing_id) {
    RunContextError error;
    error.kind = Kind::NotFound;
    error.not_found = std::move(kind_name);
    error.id = missing_id;
    return error;
}

std::string RunContextError::message() const {
    if (kind == Kind::NotFound) return not_found + " " + text::to_string(id) + " not found";
    return store.message();
}

Result<RunContext, RunContextError> load_run_context(sqlite::Connection& db, const text::Uuid& project_id,
                                                     const std::optional<text::Uuid>& environment_id,
                                                     ProjectCache* projects) {
    // One read of one state of the file, rather than one for each statement;
    // inside a caller's transaction, that one's.
    std::optional<sqlite::Transaction> read;
    // Autocommit is off exactly while a transaction is open, so `read` stays empty when the caller
    // already has one.
    if (db.autocommit()) read.emplace(QV_TRY(sqlite::Transaction::begin(db)));
    std::optional<model::Project> project =
        QV_TRY(projects ? projects->get(db, project_id) : get_project_doc(db, project_id));
    if (!project) return fail(RunContextError::missing("project", project_id));
    RunContext context;
    context.project = std::move(*project);
    LocalValues project_values =
        QV_TRY(load_local_values(db, LocalScope::Project, text::to_string(project_id)));
    context.project.variables = merge_local_values(context.project.variables, project_values);

    // Without an id, context.environment stays empty, which later tells the write-back to skip
    // that scope. An id with no document fails the load instead of running without an environment.
    if (environment_id) {
        std::optional<model::Environment> environment = QV_TRY(get_environment_doc(db, *environment_id));
        if (!environment) return fail(RunContextError::missing("environment", *environment_id));
        LocalValues environment_values =
            QV_TRY(load_local_values(db, LocalScope::Environment, text::to_string(*environment_id)));
        environment->variables = merge_local_values(environment->variables, environment_values);
        context.environment = std::move(environment);
    }

    // The owner given here has to match the one store_script_variable_changes writes under, or
    // stored globals would not be found again.
    LocalValues global_values = QV_TRY(load_local_values(db, LocalScope::Globals, ""));
    std::vector<model::Variable> globals = QV_TRY(get_globals_doc(db));
    context.globals = merge_local_values(globals, global_values);
    // Commits only the transaction begun above; a caller's own stays open for the caller to end.
    if (read) QV_TRY(read->commit());
    return context;
}

namespace {

// What the scripts changed in one scope against its variables as loaded.
ScopeDiff scope_changes(const std::vector<model::Variable>& variables, const ScopeValues& final_values) {
    // Disabled variables are left out of the baseline, so a script that sets such a name is
    // compared as if the name were new. Of several enabled variables with one key the last wins:
    // a=1 followed by a=2 gives a baseline of a=2.
    LocalValues start;
    for (const model::Variable& variable : variables) {
        if (variable.enabled) start[variable.key] = variable.value;
    }
    return diff_scope_values(start, final_values);
}

bool changes_anything(const std::vector<model::Variable>& variables, const ScopeValues& final_values) {
    // Uses the same comparison as apply_local_value_changes, so the question and the write cannot
    // disagree.
    const ScopeDiff diff = scope_changes(variables, final_values);
    return !diff.upserts.empty() || !diff.removed.empty();
}

}  // namespace

bool has_script_variable_changes(const RunContext& context, const ScopeValues& environment,
                                 const ScopeValues& project, const ScopeValues& globals) {
    // Works on the maps alone, without the database. The `environment` map is ignored when the
    // context has no environment, just as in the write-back.
    return changes_anything(context.project.variables, project) ||
           (context.environment && changes_anything(context.environment->variables, environment)) ||
           changes_anything(context.globals, globals);
}

Status<StoreError> apply_local_value_changes(sqlite::Connection& db, LocalScope scope,
                                             std::string_view owner_id,
                                             const std::vector<model::Variable>& variables,
                                             const ScopeValues& final_values) {
    ScopeDiff diff = scope_changes(variables, final_values);
    // Rows are stored under keys.key(name), not under the bare name. Both loops below go through
    // it, so that a removal reaches the row an earlier upsert wrote.
    const LocalValueKeys keys(variables);
    for (const auto& [name, value] : diff.upserts) {
        // The conflict target relies on the primary key (scope, owner_id, key) of local_values: a
        // second write for one key replaces the value instead of failing.
        QV_TRY(
            db.execute("INSERT INTO local_values (scope, owner_id, key, value) VALUES (?1, ?2, ?3, ?4) "
                       "ON CONFLICT(scope, owner_id, key) DO UPDATE SET value = excluded.value",
                       local_scope_name(scope), owner_id, keys.key(name), value));
    }
    // Only the local row goes; the variable in the stored document is not touched here.
    for (const std::string& name : diff.removed) {
        QV_TRY(db.execute("DELETE FROM local_values WHERE scope = ?1 AND owner_id = ?2 AND key = ?3",
                          local_scope_name(scope), owner_id, keys.key(name)));
    }
    return {};
}

Status<StoreError> store_script_variable_changes(sqlite::Connection& db, const RunContext& context,
                                                 const ScopeValues& environment, const ScopeValues& project,
                                                 const ScopeValues& globals) {
    // The owner is the id inside the loaded document, while load_run_context reads rows under the
    // id it was asked for; the two have to be equal for the values to come back. A caller that
    // needs all scopes or none opens a transaction around this call.
    QV_TRY(apply_local_value_changes(db, LocalScope::Project, text::to_string(context.project.id),
                                     context.project.variables, project));
    if (context.environment) {
        QV_TRY(apply_local_value_changes(db, LocalScope::Environment,
                                         text::to_string(context.environment->id),
                                         context.environment->variables, environment));
    }
    QV_TRY(apply_local_value_changes(db, LocalScope::Globals, "", context.globals, globals));
    return {};
}

}  // namespace quorvane::store
