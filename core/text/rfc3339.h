#pragma once
// RFC 3339 date-times: the lenient reader (any offset, converted to UTC) and
// the writer ("Z", a fraction of 0, 3, 6 or 9 digits).

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::text {

// A UTC instant with nanosecond precision.
using DateTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The error is the reason text alone ("premature end of input", ...).
Result<DateTime, std::string> parse_rfc3339(std::string_view text);

std::string format_rfc3339(DateTime t);
void append_rfc3339(std::string& out, DateTime t);

// Milliseconds since the Unix epoch (may be negative).
std::int64_t to_unix_ms(DateTime t);
DateTime from_unix_ms(std::int64_t ms);

}  // namespace quorvane::text
