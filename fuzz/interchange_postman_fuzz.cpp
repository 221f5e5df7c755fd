// Any bytes as a Postman collection: reading and conversion never crash,
// never recurse without bound, and a converted project that the store
// accepts (it refuses documents nested deeper than it reads) reads back
// unchanged. Any bytes as a script: the
// rewrite only ever grows the text, by one byte per replacement.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/interchange/postman/conversion.h"
#include "core/interchange/postman/script_rewrite.h"
#include "core/model/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto project = interchange::postman::convert_postman_collection(text);
    if (project) {
        auto stored = model::encode_project_doc(*project);
        if (stored) {
            auto read = model::decode_project_doc(*stored);
            if (!read || !(*read == *project)) __builtin_trap();
        }
    } else if (project.error().message().empty()) {
        __builtin_trap();
    }

    const std::string rewritten = interchange::postman::rewrite_script_text(text);
    if (rewritten.size() < text.size()) __builtin_trap();
    return 0;
}
