#pragma once
// Suite schedules: five-field cron expressions (minute, hour, day of month,
// month, day of week; "*", numbers, ranges "a-b", steps "/n" and lists
// with ","), evaluated in UTC.

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/text/rfc3339.h"

namespace quorvane::vendor_server {

struct CronSchedule {
    std::bitset<60> minutes;
    std::bitset<24> hours;
    std::bitset<32> days;     // 1 to 31
    std::bitset<13> months;   // 1 to 12
    std::bitset<7> weekdays;  // 0 (Sunday) to 6; 7 is read as 0
    // A field that starts with "*" does not restrict: when both day fields
    // restrict, a day that matches either runs.
    bool any_day = true;
    bool any_weekday = true;
};

// The error is a sentence for the user.
Result<CronSchedule, std::string> parse_cron(std::string_view text);

// The next `count` whole minutes strictly after `after` that match, fewer
// when the schedule does not fire within five years.
std::vector<text::DateTime> next_times(const CronSchedule& schedule, text::DateTime after, std::size_t count);

}  // namespace quorvane::vendor_server
