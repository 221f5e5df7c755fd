/*
 * Combines a document's variables with values kept locally, working on copies so the inputs stay
 * unchanged. The overlay replaces values of variables that exist, and the merge starts from that
 * result and appends what is left over. LocalValueKeys answers the reverse question, under which
 * key a name's value belongs, and prefers the id just as the overlay does.
 */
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
                // The id wins: with values under both the id and the key, the one under the key is
                // ignored, and `continue` keeps it from overwriting this one.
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
    // Both the key and the id text count as known, for disabled variables too; without the ids, a
    // value stored under one would come back as an extra variable named after the id.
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

LocalValueKeys::LocalValueKeys(const std::vector<model::Variable>& variables) {
    for (const model::Variable& variable : variables) {
        // insert_or_assign lets a later enabled variable replace an earlier one of the same key.
        // The map holds views of the keys and pointers to the elements, so the list must outlive
        // this object and not be changed meanwhile.
        if (variable.enabled) last_enabled_.insert_or_assign(variable.key, &variable);
    }
}

std::string LocalValueKeys::key(std::string_view name) const {
    auto found = last_enabled_.find(name);
    if (found != last_enabled_.end() && found->second->id) return text::to_string(*found->second->id);
    return std::string(name);
}

// Builds the whole index for one lookup; for many names, keep one LocalValueKeys.
std::string local_value_key(const std::vector<model::Variable>& variables, std::string_view name) {
    return LocalValueKeys(variables).key(name);
}

}  // namespace quorvane::store
