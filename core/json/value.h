#pragma once
// The JSON value tree: command arguments, shared projects and the imported
// export document arrive as one. Objects are maps of unique keys iterated in
// the byte order of the keys; integers stay u64 or i64, other numbers double.
// Build it with parse_value (text_reader.h) so that the nesting limit, the
// failure texts and the later-key-wins rule hold; print it with write_value.

#include <string>

#include <nlohmann/json.hpp>

namespace quorvane::json {

using Value = nlohmann::json;

// "map", "sequence", "integer `1`", ... for failure texts.
std::string describe(const Value& v);

}  // namespace quorvane::json
