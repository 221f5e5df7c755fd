#include "apps/desktop/native/store/variable_overlay.h"

#include <set>

namespace quorvane::store {

std::vector<model::Variable> overlay_local_values(const std::vector<model::Variable>& variables,
                                                  const LocalValues& values) {
    std::vector<model::Variable> out = variables;
    for (model::Variable& variable : out) {
        if (variable.id) {
            auto by_id = values.find(text::to_string(*variable.id));
            if (by_id != values.end()) {
                variable.value = by_id->second;
                continue;
            }
        }
        auto by_key = values.find(variable.key);
        if (by_key != values.end()) variable.value = by_key->second;
    }
    return out;
}

std::vector<model::Variable> merge_local_values(const std::vector<model::Variable>& variables,
                                                const LocalValues& values) {
    std::vector<model::Variable> out = overlay_local_values(variables, values);
    std::set<std::string, std::less<>> names;
    for (const model::Variable& variable : variables) {
        names.insert(variable.key);
        if (variable.id) names.insert(text::to_string(*variable.id));
    }
    for (const auto& [key, value] : values) {
        if (names.contains(key)) continue;
        model::Variable added;
        added.key = key;
        added.value = value;
        added.enabled = true;
        added.secret = false;
        out.push_back(std::move(added));
    }
    return out;
}

std::string local_value_key(const std::vector<model::Variable>& variables, std::string_view name) {
    for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
        if (!it->enabled || it->key != name) continue;
        return it->id ? text::to_string(*it->id) : std::string(name);
    }
    return std::string(name);
}

}  // namespace quorvane::store
