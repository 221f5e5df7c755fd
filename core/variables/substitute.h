#pragma once
// "{{name}}" placeholders: the one substitution every sent text goes through.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/variables/dynamic_source.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::variables {

// The depth every caller passes: a value found in the text is resolved in
// turn down to this many levels, which ends self-referencing chains.
inline constexpr std::uint8_t kSubstitutionDepth = 5;

// Replaces each placeholder by its variable's value (resolved again while
// depth remains) or a dynamic value; unknown names, "$" names that are not
// dynamic and an unterminated "{{" stay as written. Never fails.
std::string substitute_variables(std::string_view text, const VariableScopes& scopes, std::uint8_t depth,
                                 DynamicSource& source);
std::string substitute_variables(std::string_view text, const VariableScopes& scopes,
                                 std::uint8_t depth = kSubstitutionDepth);

}  // namespace quorvane::variables
