/*
 * Expands "{{name}}" placeholders in one left-to-right pass over the text. The
 * substitute_variables overloads lead to one that gives an empty output string to a Substitution,
 * whose run appends literal text and looked-up values and calls itself on a variable's value while
 * depth remains. Each value is charged to the allowance through take before it is inserted. A
 * failed charge returns false through all levels of the recursion, and the partial output is then
 * dropped for an error.
 */
#include "core/variables/substitute.h"

#include <limits>

#include "core/text/byte_size.h"
#include "core/text/unicode.h"

namespace quorvane::variables {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

class Substitution {
  public:
    Substitution(std::string& out, const VariableScopes& scopes, DynamicSource& source,
                 SubstitutionAllowance& allowance)
        : out_(out), scopes_(scopes), source_(source), allowance_(allowance) {}

    // Appends `text` substituted. False once the allowance is spent: the
    // output is then cut short, and the caller drops it.
    bool run(std::string_view text, std::uint8_t depth) {
        std::size_t pos = 0;
        while (true) {
            const std::size_t open = text.find(kOpen, pos);
            if (open == std::string_view::npos) {
                out_.append(text.substr(pos));
                return true;
            }
            out_.append(text.substr(pos, open - pos));
            // The first "}}" behind the opening ends the name, so "{{a{{b}}" looks up "a{{b" as
            // one name.
            const std::size_t close = text.find(kClose, open + kOpen.size());
            if (close == std::string_view::npos) {
                out_.append(text.substr(open));
                return true;
            }
            const std::size_t after = close + kClose.size();
            const std::string_view raw = text.substr(open + kOpen.size(), close - open - kOpen.size());
            const std::string_view name = text::trim_unicode_whitespace(raw);
            if (name.starts_with('$')) {
                // "$" names belong to the dynamic values alone: a variable
                // keyed "$guid" must not shadow a fresh id.
                if (auto value = dynamic_value(name, source_)) {
                    if (!take(value->size())) return false;
                    out_.append(*value);
                } else {
                    // Copied from the text and not from the trimmed name, so the white space
                    // inside the braces survives.
                    out_.append(text.substr(open, after - open));
                }
            } else if (auto value = lookup_variable(scopes_, name)) {
                if (!take(value->size())) return false;
                // The recursion scans the value alone, so braces in it cannot pair with braces
                // around the placeholder. A value "{{a}}-{{g}}" is charged 11 bytes here, then the
                // values of a and g are charged in the nested run.
                if (depth > 0) {
                    if (!run(*value, static_cast<std::uint8_t>(depth - 1))) return false;
                } else {
                    out_.append(*value);
                }
            } else {
                out_.append(text.substr(open, after - open));
            }
            // Goes on behind the placeholder in the source text; what was inserted is not scanned
            // at this level again.
            pos = after;
        }
    }

  private:
    bool take(std::size_t bytes) {
        if (bytes > allowance_.left && !allowance_.raised) {
            // Set even when the limit turns out no higher, so one allowance measures the scopes at
            // most once.
            allowance_.raised = true;
            const std::size_t limit = substitution_limit(scopes_);
            if (limit > allowance_.limit) {
                // Adds only the difference, so bytes already spent stay spent: 1 byte used of 16
                // MiB and a raise to 39 MiB leaves 39 MiB less 1.
                allowance_.left += limit - allowance_.limit;
                allowance_.limit = limit;
            }
        }
        if (bytes > allowance_.left) {
            // After one refusal even a small value that would have fitted is refused; only empty
            // ones still pass.
            allowance_.left = 0;
            return false;
        }
        allowance_.left -= bytes;
        return true;
    }

    std::string& out_;
    const VariableScopes& scopes_;
    DynamicSource& source_;
    SubstitutionAllowance& allowance_;
};

std::size_t add_saturating(std::size_t a, std::size_t b) {
    // Comparing against the room left above a avoids the wrap that testing a + b itself would run
    // into.
    return b > std::numeric_limits<std::size_t>::max() - a ? std::numeric_limits<std::size_t>::max() : a + b;
}

}  // namespace

std::size_t substitution_limit(const VariableScopes& scopes) {
    std::size_t held = 0;
    for (const VariableMap* map :
         {&scopes.globals, &scopes.project, &scopes.environment, &scopes.iteration_data, &scopes.local}) {
        for (const auto& [key, value] : *map)
            held = add_saturating(held, value.size());
    }
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const std::size_t twice = add_saturating(held, held);
    if (twice <= kSubstitutionLimit) return kSubstitutionLimit;
    // Two times 20,000,000 bytes is 38 MiB and 154,112 bytes, so 894,464 more are added to reach
    // 39 MiB.
    const std::size_t rest = twice % kMiB;
    return rest == 0 ? twice : add_saturating(twice, kMiB - rest);
}

Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth, DynamicSource& source,
                                                                   SubstitutionAllowance& allowance) {
    std::string out;
    out.reserve(text.size());
    if (!Substitution(out, scopes, source, allowance).run(text, depth))
        return fail(SubstitutionLimitReached{});
    return out;
}

Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth,
                                                                   DynamicSource& source) {
    // Lives for this call only; texts that must share one limit need the overload that takes the
    // allowance.
    SubstitutionAllowance allowance;
    return substitute_variables(text, scopes, depth, source, allowance);
}

Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth) {
    return substitute_variables(text, scopes, depth, system_dynamic_source());
}

std::string substitution_limit_text(std::size_t limit, std::string_view field) {
    std::string text = "variables insert more than the limit of ";
    text += text::byte_size_text(limit);
    text += " into the request (stopped at ";
    text += field;
    text += ')';
    return text;
}

}  // namespace quorvane::variables
