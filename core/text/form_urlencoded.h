#pragma once
// application/x-www-form-urlencoded as the WHATWG URL Standard defines it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/percent_decode.h"

namespace quorvane::text {

// Percent-encodes with the form set; a space becomes "+".
void append_form_component(std::string& out, std::string_view utf8);
std::string form_encode_component(std::string_view utf8);
// name=value pairs joined by "&".
std::string form_serialize(const std::vector<std::pair<std::string, std::string>>& pairs);

// One name or value: "+" becomes space, percent escapes decoded, lossy UTF-8.
std::string form_decode_component(std::string_view part);
// Splits on "&", "+" becomes space, percent escapes decoded, lossy UTF-8.
std::vector<std::pair<std::string, std::string>> form_parse(std::string_view input);

}  // namespace quorvane::text
