/*
 * The generator's parts that need no template: literal quoting, array syntax and the register of
 * declared names.
 */
#include "apps/desktop/native/contract/typescript.h"

namespace quorvane::contract {

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string array_of(const std::string& element) {
    if (element.find('|') != std::string::npos || element.find('&') != std::string::npos) return "(" + element + ")[]";
    return element + "[]";
}

// Callers claim a name before walking its members, so a type that refers to itself gets false and
// stops instead of recursing forever.
bool Declarations::claim(std::string_view name, std::type_index of) {
    const auto found = names_.find(name);
    if (found == names_.end()) {
        names_.emplace(std::string(name), of);
        return true;
    }
    if (found->second != of) faults_.push_back("two C++ types are both named " + std::string(name));
    return false;
}

}  // namespace quorvane::contract
