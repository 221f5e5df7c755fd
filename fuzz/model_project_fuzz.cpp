// The project readers on any text: the stored document, and the value tree
// that command arguments and the imported export document arrive as. A
// project that reads is stored as a text that reads back as the same project.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/json/text_reader.h"
#include "core/model/project.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto project = model::decode_project_doc(text); project.ok()) {
        if (auto stored = model::encode_project_doc(*project); stored.ok()) {
            auto back = model::decode_project_doc(*stored);
            if (!back.ok() || !(*back == *project)) __builtin_trap();
        }
    }

    if (auto value = json::parse_value(text); value.ok()) {
        if (auto project = model::project_from_value(*value); project.ok()) {
            auto stored = model::encode_project_doc(*project);
            if (stored.ok()) {
                auto back = model::decode_project_doc(*stored);
                if (!back.ok() || !(*back == *project)) __builtin_trap();
            }
        }
    }
    return 0;
}
