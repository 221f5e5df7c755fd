#include "line_protocol.h"

#include <nlohmann/json.hpp>

namespace quorvane::core_host {

std::optional<RequestLine> parse_request_line(std::string_view line, std::string& id_json,
                                              std::string& problem) {
    id_json = "null";
    const auto parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        problem = "a request line must be one JSON object";
        return std::nullopt;
    }
    if (auto id = parsed.find("id"); id != parsed.end()) id_json = id->dump();
    const auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) {
        problem = "a request line needs a string \"cmd\"";
        return std::nullopt;
    }
    RequestLine out;
    out.id_json = id_json;
    out.cmd = cmd->get<std::string>();
    out.call.name = out.cmd;
    const auto args = parsed.find("args");
    out.call.args = args == parsed.end() ? "{}" : args->dump();
    const auto bytes = parsed.find("bytes");
    out.call.bytes_payload = bytes != parsed.end() && bytes->is_boolean() && bytes->get<bool>();
    return out;
}

std::string answer_line(std::string_view id_json, bool ok, std::string_view json) {
    std::string out = "{\"id\":";
    out.append(id_json).append(ok ? ",\"ok\":" : ",\"err\":").append(json).append("}");
    return out;
}

std::string event_line(std::string_view event, std::string_view payload_json) {
    std::string out = "{\"event\":";
    out.append(nlohmann::json(std::string(event)).dump())
        .append(",\"payload\":")
        .append(payload_json)
        .append("}");
    return out;
}

std::string opened_line(std::string_view url) {
    return "{\"opened\":" + nlohmann::json(std::string(url)).dump() + "}";
}

}  // namespace quorvane::core_host
