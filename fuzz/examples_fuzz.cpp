// Any bytes as a response body kept in an example: masking never crashes
// and never recurses, keeps valid UTF-8 valid (the stored document must be),
// and the passes over text the JSON reader refuses change nothing where they
// report no path and mask their own output to the same text and paths. A
// byte-order mark or a guard before JSON stays as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/examples/masking.h"
#include "core/examples/unparsed_body_masking.h"
#include "core/text/utf8.h"

using namespace quorvane;

namespace {

void check_valid(const examples::MaskedBody& masked) {
    if (!text::is_valid_utf8(masked.text)) __builtin_trap();
    for (const std::string& path : masked.masked_paths)
        if (!text::is_valid_utf8(path)) __builtin_trap();
}

template <class Pass>
void check_pass(const std::string& body, Pass pass) {
    const examples::MaskedBody masked = pass(body);
    check_valid(masked);
    if (masked.masked_paths.empty() && masked.text != body) __builtin_trap();
    const examples::MaskedBody again = pass(masked.text);
    if (again.text != masked.text || again.masked_paths != masked.masked_paths) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the example is built: the body's bytes decoded leniently first.
    const std::string body = text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    // A mark or guard before the JSON is kept as received.
    const std::string_view prefix = std::string_view(body).substr(0, examples::json_prefix_length(body));
    for (std::string_view type : {"application/json", "application/x-www-form-urlencoded", ""}) {
        const examples::MaskedBody masked = examples::mask_json_body(body, type);
        check_valid(masked);
        if (!masked.text.starts_with(prefix)) __builtin_trap();
    }
    check_pass(body, [](const std::string& b) { return examples::mask_json_tokens(b); });
    check_pass(body, [](const std::string& b) { return examples::mask_form_body(b); });
    return 0;
}
