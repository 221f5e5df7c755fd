// The JSON text reader on any bytes: a whole value, the same text skipped
// to any depth and buffered. A value that reads writes back to a text that
// reads as the same value; a string skipped fails exactly as one read; a
// lone text member taken where it stands is the one the reader reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/text_reader.h"
#include "core/json/writer.h"

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto value = json::parse_value(text); value.ok()) {
        const std::string written = json::to_compact_text(*value);
        auto again = json::parse_value(written);
        if (!again.ok() || *again != *value) __builtin_trap();
    }

    // Values a record does not have are skipped, by server answers to any depth.
    json::ReadOptions unlimited;
    unlimited.limit_skipped_depth = false;
    json::TextReader skipping(text, unlimited);
    const bool skipped = skipping.skip_value().ok();
    const std::size_t skipped_to = skipping.offset();
    if (skipped) static_cast<void>(skipping.end());

    // A scan that leaves what strings hold to a stricter reader passes
    // whatever the strict scan passes, to the same place.
    json::ReadOptions structure = unlimited;
    structure.accept_invalid_utf8 = true;
    structure.accept_lone_surrogates = true;
    json::TextReader lenient(text, structure);
    if (skipped && (!lenient.skip_value().ok() || lenient.offset() != skipped_to)) __builtin_trap();

    json::TextReader buffering(text);
    static_cast<void>(buffering.buffer_value());

    // A string passed over fails as reading it does, at the same place, and
    // read as a text of its own it is the same text.
    if (!text.empty() && text[0] == '"') {
        json::TextReader reading(text), passing(text), owning(text);
        reading.eat();
        passing.eat();
        owning.eat();
        auto read = reading.string();
        auto passed = passing.skip_string();
        auto owned = owning.owned_string();
        if (read.ok() != passed.ok() || reading.offset() != passing.offset()) __builtin_trap();
        if (!read.ok() && read.error().text() != passed.error().text()) __builtin_trap();
        if (read.ok() != owned.ok() || (read.ok() && *read != *owned)) __builtin_trap();
        json::TextReader loose_reading(text, structure), loose_passing(text, structure);
        loose_reading.eat();
        loose_passing.eat();
        auto loose_read = loose_reading.string();
        auto loose_passed = loose_passing.skip_string();
        if (loose_read.ok() != loose_passed.ok() || loose_reading.offset() != loose_passing.offset())
            __builtin_trap();
    }

    // A lone text member taken where it stands reads as the general reader
    // reads it; what it leaves is left as it was.
    std::string lone(text);
    if (auto taken = json::take_lone_string_member(lone, "json")) {
        auto value = json::parse_value(text);
        if (!value.ok() || !value->is_object()) __builtin_trap();
        auto member = value->find("json");
        if (member == value->end() || !member->is_string() || member->get_ref<const std::string&>() != *taken)
            __builtin_trap();
    } else if (lone != text) {
        __builtin_trap();
    }
    return 0;
}
