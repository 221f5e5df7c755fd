/*
 * Gets a description's text from whichever form it holds.
 */
#include "core/interchange/postman/request.h"

namespace quorvane::interchange::postman {

// The result refers into the argument, which must outlive it.
const std::string& description_text(const PmDescription& description) {
    if (const auto* text = std::get_if<std::string>(&description)) return *text;
    return std::get<PmRichDescription>(description).content;
}

}  // namespace quorvane::interchange::postman
