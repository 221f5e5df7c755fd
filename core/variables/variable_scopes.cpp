/*
 * Finds a variable by trying the scope maps in a fixed order; the first one holding the key wins,
 * even if its value is empty.
 */
#include "core/variables/variable_scopes.h"

namespace quorvane::variables {

std::optional<std::string_view> lookup_variable(const VariableScopes& scopes, std::string_view name) {
    for (const VariableMap* map :
         {&scopes.local, &scopes.iteration_data, &scopes.environment, &scopes.project, &scopes.globals}) {
        if (auto it = map->find(name); it != map->end()) return std::string_view(it->second);
    }
    return std::nullopt;
}

}  // namespace quorvane::variables
