#include "core/variables/substitute.h"

#include "core/text/unicode.h"

namespace quorvane::variables {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";

void substitute_into(std::string& out, std::string_view text, const VariableScopes& scopes,
                     std::uint8_t depth, DynamicSource& source) {
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = text.find(kOpen, pos);
        if (open == std::string_view::npos) {
            out.append(text.substr(pos));
            return;
        }
        out.append(text.substr(pos, open - pos));
        const std::size_t close = text.find(kClose, open + kOpen.size());
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            return;
        }
        const std::size_t after = close + kClose.size();
        const std::string_view raw = text.substr(open + kOpen.size(), close - open - kOpen.size());
        const std::string_view name = text::trim_unicode_whitespace(raw);
        if (name.starts_with('$')) {
            // "$" names belong to the dynamic values alone: a variable keyed
            // "$guid" must not shadow a fresh id.
            if (auto value = dynamic_value(name, source)) {
                out.append(*value);
            } else {
                out.append(text.substr(open, after - open));
            }
        } else if (auto value = lookup_variable(scopes, name)) {
            if (depth > 0) {
                substitute_into(out, *value, scopes, static_cast<std::uint8_t>(depth - 1), source);
            } else {
                out.append(*value);
            }
        } else {
            out.append(text.substr(open, after - open));
        }
        pos = after;
    }
}

}  // namespace

std::string substitute_variables(std::string_view text, const VariableScopes& scopes, std::uint8_t depth,
                                 DynamicSource& source) {
    std::string out;
    out.reserve(text.size());
    substitute_into(out, text, scopes, depth, source);
    return out;
}

std::string substitute_variables(std::string_view text, const VariableScopes& scopes, std::uint8_t depth) {
    return substitute_variables(text, scopes, depth, system_dynamic_source());
}

}  // namespace quorvane::variables
