/*
 * Looks up command arguments and words their failures for the templates in record.h: a null from
 * argument_member becomes missing_argument, whose text argument_error wraps.
 */
#include "core/json/record.h"

namespace quorvane::json {

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return out;
}

// Key `id` of command `open` gives "invalid args `id` for command `open`: command open missing
// required key id".
Error missing_argument(std::string_view command, std::string_view key) {
    std::string reason = "command ";
    reason.append(command).append(" missing required key ").append(key);
    return custom(argument_error(command, key, reason));
}

// Arguments that are not an object count as having no members, so a required key then fails as
// missing.
const Value* argument_member(const Value& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

}  // namespace quorvane::json
