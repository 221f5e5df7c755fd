#pragma once
// The core host's JSON lines: one request per input line, one answer or
// event per output line.
//
//   in:  {"id":1,"cmd":"save_project","args":{...}}      ("bytes":true sends
//        the args text as a binary payload instead of an object)
//   out: {"id":1,"ok":<result>}  {"id":1,"err":<rejected value>}
//        {"event":"run://event","payload":{...}}  {"opened":"<url>"}

#include <optional>
#include <string>
#include <string_view>

#include "apps/desktop/native/commands/answer.h"

namespace quorvane::core_host {

struct RequestLine {
    std::string id_json;  // echoed as given; "null" when missing
    std::string cmd;
    commands::CommandCall call;
};

// Nothing for a line that is no JSON object with a string "cmd"; `problem`
// then says why, and `id_json` holds the id when one could be read. The
// call's argument text is cut out of the line in place, not copied: it may
// be tens of megabytes.
std::optional<RequestLine> parse_request_line(std::string line, std::string& id_json, std::string& problem);

std::string answer_line(std::string_view id_json, bool ok, std::string_view json);
// The answer line's text before the result; the result and "}" follow.
std::string answer_line_head(std::string_view id_json, bool ok);
std::string event_line(std::string_view event, std::string_view payload_json);
std::string opened_line(std::string_view url);

}  // namespace quorvane::core_host
