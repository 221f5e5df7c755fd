/*
 * Reads and replaces the globals and one owner's local values. Each function passes with_store a
 * lambda holding its single store call, so the connection is used only inside that lambda. The two
 * saves answer the values they were given, not a second read from the store.
 */
#include "apps/desktop/native/commands/globals.h"

#include "apps/desktop/native/store/globals.h"

namespace quorvane::commands {

Result<std::vector<model::Variable>, CommandError> get_globals(AppState& state) {
    return with_store(state, [](store::sqlite::Connection& db) { return store::get_globals_doc(db); });
}

Result<std::vector<model::Variable>, CommandError> save_globals(AppState& state,
                                                                std::vector<model::Variable> variables) {
    // The lambda captures the list by reference, leaving it whole for the return below; a failed
    // write returns its error first.
    QV_TRY(with_store(state,
                      [&](store::sqlite::Connection& db) { return store::put_globals_doc(db, variables); }));
    return variables;
}

Result<store::LocalValues, CommandError> get_local_values(AppState& state, store::LocalScope scope,
                                                          std::string_view owner_id) {
    return with_store(
        state, [&](store::sqlite::Connection& db) { return store::load_local_values(db, scope, owner_id); });
}

Result<store::LocalValues, CommandError> save_local_values(AppState& state, store::LocalScope scope,
                                                           std::string_view owner_id,
                                                           store::LocalValues values) {
    QV_TRY(with_store(state, [&](store::sqlite::Connection& db) {
        return store::replace_local_values(db, scope, owner_id, values);
    }));
    return values;
}

}  // namespace quorvane::commands
