#pragma once
// The run context of a request (its project, the chosen environment and the
// globals, each with local values laid over) and the write-back of the
// values that scripts set during the run.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/local_values.h"
#include "apps/desktop/native/store/project_cache.h"
#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/model/project.h"
#include "core/text/uuid.h"
#include "core/variables/run_context.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::store {

// The project, the chosen environment and the globals, each variable
// carrying its current value. Declared with the variables, which the run
// machinery of the core builds from it.
using variables::RunContext;

struct RunContextError {
    enum class Kind { Store, NotFound };
    Kind kind = Kind::Store;
    StoreError store;       // Store
    std::string not_found;  // NotFound: "project" or "environment"
    text::Uuid id;          // NotFound: the id asked for

    RunContextError() = default;
    // Implicit, so that QV_TRY passes store failures up.
    RunContextError(StoreError error) : kind(Kind::Store), store(std::move(error)) {}
    RunContextError(sqlite::SqliteError error) : RunContextError(StoreError(std::move(error))) {}
    static RunContextError missing(std::string kind_name, const text::Uuid& missing_id);

    // "{kind} {id} not found" (the command layer's notFound text), or the
    // store error's message.
    std::string message() const;

    friend bool operator==(const RunContextError&, const RunContextError&) = default;
};

// Reads only. An environment is used as found, also when it belongs to
// another project or to none. With `projects` the project comes through
// that cache (the same answer, failures included, as without it).
Result<RunContext, RunContextError> load_run_context(sqlite::Connection& db, const text::Uuid& project_id,
                                                     const std::optional<text::Uuid>& environment_id,
                                                     ProjectCache* projects = nullptr);

// Variable name to value, as the scripts left a scope (the run's variable
// maps; the same type as LocalValues).
using ScopeValues = variables::VariableMap;

// Stores, as local values, what the scripts changed against the context as
// loaded: project, then environment (when the context has one), then globals.
// No transaction: the first error stops the rest, and what was written
// before it stays.
Status<StoreError> store_script_variable_changes(sqlite::Connection& db, const RunContext& context,
                                                 const ScopeValues& environment, const ScopeValues& project,
                                                 const ScopeValues& globals);

// Whether store_script_variable_changes would write anything at all.
bool has_script_variable_changes(const RunContext& context, const ScopeValues& environment,
                                 const ScopeValues& project, const ScopeValues& globals);

// One scope of the write-back: `variables` as loaded into the context,
// `final_values` as the scripts left them.
Status<StoreError> apply_local_value_changes(sqlite::Connection& db, LocalScope scope,
                                             std::string_view owner_id,
                                             const std::vector<model::Variable>& variables,
                                             const ScopeValues& final_values);

}  // namespace quorvane::store
