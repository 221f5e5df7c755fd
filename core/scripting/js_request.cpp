#include "core/scripting/js_request.h"

namespace quorvane::scripting {
namespace {

// Scripts see the refusal texts they have always seen; see ReadOptions.
// Nesting inside the request is limited as it always was (128 levels);
// skipped values are not built, so they may nest to any depth.
constexpr json::ReadOptions kScriptText{
    .limit_skipped_depth = false,
    .max_depth = 128,
    .accept_invalid_utf8 = true,
    .hex_fault_at_digit = true,
    .skip_like_values = true,
    .buffered_length_first = true,
    // JSON.stringify writes a lone surrogate of a string as its escape; it
    // reads as U+FFFD, as it would have left the engine as a text.
    .accept_lone_surrogates = true,
};

}  // namespace

Result<JsRequest, std::string> read_js_request(std::string_view text) {
    auto read = json::decode<JsRequest>(text, kScriptText);
    if (!read.ok()) return fail(read.error().text());
    return std::move(read).value();
}

}  // namespace quorvane::scripting
