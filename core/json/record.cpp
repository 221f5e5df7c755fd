#include "core/json/record.h"

namespace quorvane::json {

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
    std::string out = "invalid args `";
    out.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return out;
}

}  // namespace quorvane::json
