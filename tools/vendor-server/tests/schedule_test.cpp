// Cron schedules: which minutes fire, and which texts are no schedule.

#include <gtest/gtest.h>

#include "tools/vendor-server/schedule.h"

namespace quorvane::vendor_server {
namespace {

// Checks the cron parser and the search for firing times, with times written as RFC 3339 text on
// both sides. The helper parses a schedule, asks for count times after the given one and formats
// them for comparison. A schedule that does not parse records a failure and gives an empty list,
// so the other cases still run. The after text must be valid, because its parse result is
// dereferenced directly.
std::vector<std::string> next(std::string_view schedule, std::string_view after, std::size_t count) {
    auto cron = parse_cron(schedule);
    EXPECT_TRUE(cron.ok()) << schedule << ": " << (cron.ok() ? "" : cron.error());
    std::vector<std::string> out;
    if (!cron.ok()) return out;
    for (const auto& t : next_times(*cron, *text::parse_rfc3339(after), count))
        out.push_back(text::format_rfc3339(t));
    return out;
}

TEST(CronSchedule, FiresOnTheMinutesEveryFieldAllows) {
    struct Case {
        std::string schedule, after;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Strictly after: a start on a matching minute, even mid-minute, skips it.
        {"*/15 * * * *", "2025-03-03T10:15:30Z", {"2025-03-03T10:30:00Z", "2025-03-03T10:45:00Z"}},
        {"1-10/4,59 8 * * *",
         "2025-03-03T00:00:00Z",
         {"2025-03-03T08:01:00Z", "2025-03-03T08:05:00Z", "2025-03-03T08:09:00Z", "2025-03-03T08:59:00Z"}},
        {"0 0 * * 7", "2025-03-03T00:00:00Z", {"2025-03-09T00:00:00Z", "2025-03-16T00:00:00Z"}},
        // Both day fields given: either one is enough (the 13th or a Friday).
        {"0 12 13 * 5",
         "2025-03-10T00:00:00Z",
         {"2025-03-13T12:00:00Z", "2025-03-14T12:00:00Z", "2025-03-21T12:00:00Z"}},
        // A day field starting with "*" leaves the other to decide.
        {"0 12 */10 * 1", "2025-03-04T00:00:00Z", {"2025-03-10T12:00:00Z", "2025-03-17T12:00:00Z"}},
        {"0 0 29 2 *", "2025-01-01T00:00:00Z", {"2028-02-29T00:00:00Z"}},
        {"0 0 31 4 *", "2025-01-01T00:00:00Z", {}},
        {"  5\t4 * * *  ", "2025-12-31T23:59:00Z", {"2026-01-01T04:05:00Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedule);
        // Asks for one time even when none is expected, so that an empty answer comes from the
        // search and not from a count of zero.
        EXPECT_EQ(next(c.schedule, c.after, c.expected.empty() ? 1 : c.expected.size()), c.expected);
    }
}

TEST(CronSchedule, RefusesTextsThatAreNoFiveFieldSchedule) {
    // The messages quote the whole field, as with "1,,2", not just the part that fails.
    const std::pair<std::string, std::string> cases[] = {
        {"", "A schedule has five fields: minute, hour, day of month, month and day of week."},
        {"* * * *", "A schedule has five fields: minute, hour, day of month, month and day of week."},
        {"* * * * * *", "A schedule has five fields: minute, hour, day of month, month and day of week."},
        {"60 * * * *", "The minute field \"60\" is not valid."},
        {"* 24 * * *", "The hour field \"24\" is not valid."},
        {"* * 0 * *", "The day of month field \"0\" is not valid."},
        {"* * * 13 *", "The month field \"13\" is not valid."},
        {"* * * * 8", "The day of week field \"8\" is not valid."},
        {"5-1 * * * *", "The minute field \"5-1\" is not valid."},
        {"*/0 * * * *", "The minute field \"*/0\" is not valid."},
        {"1,,2 * * * *", "The minute field \"1,,2\" is not valid."},
        {"* * * JAN *", "The month field \"JAN\" is not valid."},
        {"-1 * * * *", "The minute field \"-1\" is not valid."},
    };
    for (const auto& [schedule, message] : cases) {
        SCOPED_TRACE(schedule);
        auto cron = parse_cron(schedule);
        ASSERT_FALSE(cron.ok());
        EXPECT_EQ(cron.error(), message);
    }
}

}  // namespace
}  // namespace quorvane::vendor_server
