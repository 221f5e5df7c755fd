#pragma once
// "{{name}}" placeholders: the one substitution every sent text goes through.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/variables/dynamic_source.h"
#include "core/variables/variable_scopes.h"

namespace quorvane::variables {

// The depth every caller passes: a value found in the text is resolved in
// turn down to this many levels, which ends self-referencing chains.
inline constexpr std::uint8_t kSubstitutionDepth = 5;

// The least that substitution may insert into the texts of one request.
// The depth bounds how deep values nest, not how wide: five variables each
// holding thirty placeholders of the next make 24 million copies of the
// last, gigabytes from a collection of a kilobyte. Text written out in the
// request itself does not count, however long.
inline constexpr std::size_t kSubstitutionLimit = std::size_t{16} << 20;

// The limit for the values of `scopes`: kSubstitutionLimit, or twice what
// their values hold together when that is more, rounded up to a whole MiB.
// A value is then always inserted whole however large it is, and so is
// every stored value once, while values that multiply are stopped within a
// small multiple of what the scopes already hold.
std::size_t substitution_limit(const VariableScopes& scopes);

// What substitution may still insert. Each value taken from the scopes
// counts whole, as it stands before its own placeholders are resolved, and
// so does each dynamic value: the count then bounds the work done as well as
// the text made, also where values multiply into empty ones. It starts at
// kSubstitutionLimit and is raised to substitution_limit of the scopes the
// first time that would not do, so that a request inserting less never pays
// for measuring its scopes.
struct SubstitutionAllowance {
    std::size_t limit = kSubstitutionLimit;  // the one that applies
    std::size_t left = kSubstitutionLimit;
    bool raised = false;
};

// The allowance ran out; nothing of the text is kept.
struct SubstitutionLimitReached {
    friend bool operator==(SubstitutionLimitReached, SubstitutionLimitReached) = default;
};

// Replaces each placeholder by its variable's value (resolved again while
// depth remains) or a dynamic value; unknown names, "$" names that are not
// dynamic and an unterminated "{{" stay as written. Fails only when what it
// inserts passes what is left of `allowance`, which it draws down (raising
// it for `scopes` when it first falls short).
Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth, DynamicSource& source,
                                                                   SubstitutionAllowance& allowance);
// The same with an allowance of its own.
Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth, DynamicSource& source);
Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth = kSubstitutionDepth);

// "variables insert more than the limit of 16 MiB into the request (stopped
// at {field})" for a `limit` of 16 MiB: names the limit that applied and
// where it was passed, never the text.
std::string substitution_limit_text(std::size_t limit, std::string_view field);

}  // namespace quorvane::variables
