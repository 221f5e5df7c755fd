#pragma once
// Laying local current values over a variable list, and the key a variable's
// local value is stored under.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/native/store/local_values.h"
#include "core/model/variable.h"

namespace quorvane::store {

// Same variables in the same order; each value is the local value under the
// variable's id text, else under its key, else its stored value. Disabled
// variables are overlaid too.
std::vector<model::Variable> overlay_local_values(const std::vector<model::Variable>& variables,
                                                  const LocalValues& values);

// The overlay, then one enabled, non-secret variable without id for each
// local value (in key order) that names no variable by key or id text, such
// as a name a script set that the document lacks.
std::vector<model::Variable> merge_local_values(const std::vector<model::Variable>& variables,
                                                const LocalValues& values);

// The id text of the last enabled variable called `name`, or its key when it
// has no id; `name` itself when no enabled variable has it.
std::string local_value_key(const std::vector<model::Variable>& variables, std::string_view name);

// The same rule for many names over one list, each found by key rather than
// by a walk of the list: a write-back of thousands of names over a list of
// thousands of variables. Borrows the list.
class LocalValueKeys {
  public:
    explicit LocalValueKeys(const std::vector<model::Variable>& variables);
    std::string key(std::string_view name) const;

  private:
    std::map<std::string_view, const model::Variable*, std::less<>> last_enabled_;
};

}  // namespace quorvane::store
