#pragma once
// Local current values: the values of variables typed on this machine or set
// by scripts, keyed by scope, owner and the variable's id (or key). They
// carry no dirty mark and are never synchronised.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/sqlite/connection.h"
#include "apps/desktop/native/store/store_error.h"
#include "core/base/result.h"
#include "core/variables/local_scope.h"

namespace quorvane::store {

// The scope names are shared with the commands that read them as arguments.
using variables::local_scope_name;
using variables::LocalScope;

// Key to value, in ascending byte order of the keys. The same type as the
// variable maps of a run, so that a scope's final values pass straight in.
using LocalValues = std::map<std::string, std::string, std::less<>>;

// The owner is the environment's or project's id text, or "" for globals.
Result<LocalValues, StoreError> load_local_values(sqlite::Connection& db, LocalScope scope,
                                                  std::string_view owner_id);
// The owner's values become exactly `values`, in one transaction.
Status<StoreError> replace_local_values(sqlite::Connection& db, LocalScope scope, std::string_view owner_id,
                                        const LocalValues& values);

struct ScopeDiff {
    LocalValues upserts;               // names new in the final map, or with another value
    std::vector<std::string> removed;  // names of the start map that the final map lacks
    friend bool operator==(const ScopeDiff&, const ScopeDiff&) = default;
};

// Both parts in ascending name order.
ScopeDiff diff_scope_values(const LocalValues& start, const LocalValues& final_values);

}  // namespace quorvane::store
