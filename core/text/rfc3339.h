#pragma once
// RFC 3339 date-times: the lenient reader (any offset, converted to UTC) and
// the writer ("Z", a fraction of 0, 3, 6 or 9 digits).

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace quorvane::text {

// A UTC instant with nanosecond precision. Not a sys_time<nanoseconds>: that
// ends in 1677 and 2262, and documents carry sentinels such as
// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z that must read and write back.
struct DateTime {
    std::chrono::sys_seconds seconds{};  // the instant rounded down to a whole second
    std::uint32_t nanos = 0;             // 0 to 999'999'999 past `seconds`

    DateTime() = default;
    // Carries nanoseconds of one billion or more into the seconds.
    DateTime(std::chrono::sys_seconds s, std::uint32_t ns);
    // Implicit, so that system_clock::now() and sys_days values convert.
    template <class Duration>
    DateTime(std::chrono::sys_time<Duration> t)
        : seconds(std::chrono::floor<std::chrono::seconds>(t)),
          nanos(static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::nanoseconds>(t - seconds).count())) {}

    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

DateTime now_utc();

// The error is the reason text alone ("premature end of input", ...).
Result<DateTime, std::string> parse_rfc3339(std::string_view text);

std::string format_rfc3339(DateTime t);
void append_rfc3339(std::string& out, DateTime t);

// Milliseconds since the Unix epoch (may be negative), rounded down.
std::int64_t to_unix_ms(DateTime t);
DateTime from_unix_ms(std::int64_t ms);

}  // namespace quorvane::text
