/*
 * Substitutes a request's texts one by one against a shared allowance and names the first field
 * that failed in the error text.
 */
#include "core/variables/request_substitution.h"

#include <utility>

namespace quorvane::variables {

std::string RequestField::text() const {
    std::string out(what);
    if (key) {
        out += " `";
        out += *key;
        out += '`';
    }
    return out;
}

std::string RequestSubstitution::operator()(std::string_view text, const RequestField& field) {
    if (stopped_at_) return {};
    auto substituted = substitute_variables(text, scopes_, kSubstitutionDepth, source_, allowance_);
    if (!substituted.ok()) {
        // Builds an owned string, because the field holds only views that may not outlive this
        // call.
        stopped_at_ = field.text();
        return {};
    }
    return std::move(substituted).value();
}

std::string RequestSubstitution::limit_text() const {
    return substitution_limit_text(allowance_.limit, stopped_at_.value_or(""));
}

}  // namespace quorvane::variables
