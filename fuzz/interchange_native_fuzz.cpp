// Any bytes as a native export document: reading never crashes, and a
// document that reads is written and read back to the same project and
// environments, secret values emptied.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/interchange/native/export_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvane::interchange::native;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = read_native_export(text);
    if (!document) return 0;
    auto again = read_native_export(write_native_export(document->project, document->environments));
    if (!again) __builtin_trap();
    auto written_twice = write_native_export(again->project, again->environments);
    if (written_twice != write_native_export(document->project, document->environments)) __builtin_trap();
    return 0;
}
