#include "line_protocol.h"

#include <nlohmann/json.hpp>

#include "core/json/text_reader.h"
#include "core/json/writer.h"

namespace quorvane::core_host {
namespace {

constexpr std::string_view kNotAnObject = "a request line must be one JSON object";
constexpr std::string_view kNoCommand = "a request line needs a string \"cmd\"";

// The members are scanned, never built into a tree: `args` goes on as the
// text it is, for the dispatcher to read under its own nesting limit, and a
// value nested a million levels deep costs one byte a level, not a stack
// frame. What its strings hold is not judged here either: a line whose
// arguments are not UTF-8, or hold a lone surrogate escape, is still a
// call with an id, which the dispatcher's reader refuses in its own words.
json::ReadOptions scan_options() {
    json::ReadOptions options;
    options.limit_skipped_depth = false;
    options.accept_invalid_utf8 = true;
    options.accept_lone_surrogates = true;
    return options;
}

// The value at the reader's position, skipped, as its text.
std::optional<std::string_view> value_text(json::TextReader& reader, std::string_view line) {
    reader.skip_ws();
    const std::size_t start = reader.offset();
    if (!reader.skip_value()) return std::nullopt;
    return line.substr(start, reader.offset() - start);
}

// The id as answers echo it, compact; an id that nests deeper than any
// reader of this program goes is answered as null.
std::string echoed_id(std::string_view text) {
    auto id = json::parse_value(text);
    return id.ok() ? json::to_compact_text(*id) : std::string("null");
}

}  // namespace

std::optional<RequestLine> parse_request_line(std::string line, std::string& id_json, std::string& problem) {
    id_json = "null";
    problem = std::string(kNotAnObject);
    json::TextReader reader(line, scan_options());
    if (reader.skip_ws() != '{') return std::nullopt;
    reader.eat();

    // Of a repeated key the later value counts, as in any JSON object.
    std::optional<std::string_view> id;
    std::optional<std::string> cmd;
    bool cmd_seen = false;
    std::optional<std::string_view> args;
    bool bytes = false;
    bool first = true;
    for (;;) {
        auto key = reader.object_next_key(first);
        if (!key) return std::nullopt;
        if (!*key) break;
        const std::string name(**key);
        if (!reader.colon()) return std::nullopt;
        if (name == "cmd") {
            cmd_seen = true;
            cmd.reset();
            if (reader.skip_ws() == '"') {
                reader.eat();
                auto text = reader.string();
                if (!text) return std::nullopt;
                cmd = std::string(*text);
                continue;
            }
        }
        auto value = value_text(reader, line);
        if (!value) return std::nullopt;
        if (name == "id") {
            id = value;
        } else if (name == "args") {
            args = value;
        } else if (name == "bytes") {
            bytes = *value == "true";
        }
    }
    if (!reader.end_object() || !reader.end()) return std::nullopt;

    if (id) id_json = echoed_id(*id);
    if (!cmd_seen || !cmd) {
        problem = std::string(kNoCommand);
        return std::nullopt;
    }
    problem.clear();
    RequestLine out;
    out.id_json = id_json;
    out.cmd = std::move(*cmd);
    out.call.name = out.cmd;
    if (args) {
        const std::size_t start = static_cast<std::size_t>(args->data() - line.data());
        const std::size_t size = args->size();
        line.resize(start + size);
        line.erase(0, start);
        out.call.args = std::move(line);
    } else {
        out.call.args = "{}";
    }
    out.call.bytes_payload = bytes;
    return out;
}

std::string answer_line_head(std::string_view id_json, bool ok) {
    std::string out = "{\"id\":";
    out.append(id_json).append(ok ? ",\"ok\":" : ",\"err\":");
    return out;
}

std::string answer_line(std::string_view id_json, bool ok, std::string_view json) {
    return answer_line_head(id_json, ok).append(json).append("}");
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
