/*
 * Reads and writes whole projects: the stored text, command arguments, value trees and the export
 * document. Storing goes through encode_project_doc, which checks the nesting of what it wrote so
 * that decode_project_doc can read it again.
 */
#include "core/model/project.h"

#include "core/base/large_buffer.h"

namespace quorvane::model {

Result<Project, json::Error> decode_project_doc(std::string_view text) {
    return json::decode<Project>(text);
}

void serialize_project_compact(const Project& p, std::string& out) {
    json::write_compact(p, out);
}

Result<std::string, json::Error> encode_project_doc(const Project& p, std::size_t expected_size) {
    std::string room;
    reserve_large(room, expected_size);
    // The string is still empty here; just its reserved storage matters to the other overload.
    return encode_project_doc(p, std::move(room));
}

Result<std::string, json::Error> encode_project_doc(const Project& p, std::string room) {
    std::string out = std::move(room);
    out.clear();
    json::Writer w(out);
    json::write(w, p);
    json::ReadOptions limits;
    // The depth is known only once the text is written, so the check comes last and a failure
    // discards that text. A depth equal to the limit passes; one level more is refused.
    if (w.max_depth() > limits.max_depth)
        return fail(json::custom(
            "the project nests folders too deeply to be read back: " + std::to_string(w.max_depth()) +
            " levels of JSON, at most " + std::to_string(limits.max_depth) + " are read"));
    return out;
}

Result<Project, json::Error> decode_project_argument(const json::Value& args) {
    return json::argument<Project>(args, "save_project", "project");
}

Result<std::vector<Project>, json::Error> decode_project_list_argument(const json::Value& args) {
    return json::argument<std::vector<Project>>(args, "save_projects", "projects");
}

Result<Project, json::Error> deserialize_project_value(const json::Value& v) {
    return json::from_value<Project>(v);
}
Result<Project, json::Error> project_from_value(const json::Value& v) {
    return json::from_value<Project>(v);
}

void serialize_project_pretty(const Project& p, json::Writer& open_object) {
    // Uses write_fields instead of write because the surrounding object belongs to the caller.
    json::write_fields(open_object, p);
}

}  // namespace quorvane::model
