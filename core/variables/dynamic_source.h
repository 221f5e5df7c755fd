#pragma once
// Where the dynamic placeholders ({{$guid}}, {{$timestamp}}, {{$isoTimestamp}},
// {{$randomInt}}) take their values. Substitution asks for a fresh value at
// every occurrence; tests pass their own source to get exact output.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/rfc3339.h"
#include "core/text/uuid.h"

namespace quorvane::variables {

class DynamicSource {
  public:
    virtual ~DynamicSource() = default;
    virtual text::Uuid new_uuid() = 0;
    virtual text::DateTime now() = 0;
    // Uniform over 0 to 1000, both ends included.
    virtual std::uint32_t random_int() = 0;
};

// The process's UUID v7 generator, the system clock and a per-thread random
// generator. Holds no state itself, so one instance serves every thread.
DynamicSource& system_dynamic_source();

// The value of a dynamic name (already trimmed; matched case-sensitively), or
// none when the name is not one of the four.
std::optional<std::string> dynamic_value(std::string_view name, DynamicSource& source);

// RFC 3339 in UTC with exactly three fraction digits: 2025-01-02T03:04:05.678Z.
std::string format_iso_millis(text::DateTime t);

}  // namespace quorvane::variables
