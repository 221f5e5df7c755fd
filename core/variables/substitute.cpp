#include "core/variables/substitute.h"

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
                    out_.append(text.substr(open, after - open));
                }
            } else if (auto value = lookup_variable(scopes_, name)) {
                if (!take(value->size())) return false;
                if (depth > 0) {
                    if (!run(*value, static_cast<std::uint8_t>(depth - 1))) return false;
                } else {
                    out_.append(*value);
                }
            } else {
                out_.append(text.substr(open, after - open));
            }
            pos = after;
        }
    }

  private:
    bool take(std::size_t bytes) {
        if (bytes > allowance_.left) {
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

}  // namespace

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
    SubstitutionAllowance allowance;
    return substitute_variables(text, scopes, depth, source, allowance);
}

Result<std::string, SubstitutionLimitReached> substitute_variables(std::string_view text,
                                                                   const VariableScopes& scopes,
                                                                   std::uint8_t depth) {
    return substitute_variables(text, scopes, depth, system_dynamic_source());
}

std::string substitution_limit_text(std::string_view field) {
    std::string text = "variables insert more than the limit of ";
    text += std::to_string(kSubstitutionLimit >> 20);
    text += " MiB into the request (stopped at ";
    text += field;
    text += ')';
    return text;
}

}  // namespace quorvane::variables
