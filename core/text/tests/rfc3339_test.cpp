/*
 * Checks the date-time reader, the writer and the conversions from and to other time values.
 * Accepted texts are compared through the writer, so each row tests both directions, and refused
 * texts are compared by their exact reason. The conversion test concentrates on instants before
 * 1970, where rounding toward zero would give wrong results.
 */
#include "core/text/rfc3339.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::text {
namespace {

using namespace std::chrono;

TEST(Rfc3339, ReadsLenientFormsAndWritesUtc) {
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    // The written form is in UTC: 01:30 at -02:45 becomes 04:15, and 12:00 at +0530 becomes 06:30.
    // Spaces are accepted before fields, separators and the offset, and after the offset.
    const Case cases[] = {
        {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00Z"},
        {"2024-05-01t12:00:00+02:00", "2024-05-01T10:00:00Z"},
        {"2024-05-01 12:00:00z", "2024-05-01T12:00:00Z"},
        {"2024-05-01T01:30:00-02:45", "2024-05-01T04:15:00Z"},
        {"2024-05-01T01:30:00\xE2\x88\x92"
         "01:00",
         "2024-05-01T02:30:00Z"},
        {"2024-05-01T12:00:00 UtC", "2024-05-01T12:00:00Z"},
        {"2024-05-01T12:00:00+0530", "2024-05-01T06:30:00Z"},
        {"2024-05-01T12:00:00+05 : :30 ", "2024-05-01T06:30:00Z"},
        {" 2024 - 05 -01T 12 : 00: 00 Z\t\n", "2024-05-01T12:00:00Z"},
        // The offset moves the date across days, months and years.
        {"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00Z"},
        {"1999-12-31T23:00:00-01:00", "2000-01-01T00:00:00Z"},
        // Fractions: the shortest of 3, 6 or 9 digits; digits past nine are dropped.
        {"2024-05-01T12:00:01.5Z", "2024-05-01T12:00:01.500Z"},
        {"2024-05-01T12:00:01.000Z", "2024-05-01T12:00:01Z"},
        {"2024-05-01T12:00:01.000250Z", "2024-05-01T12:00:01.000250Z"},
        {"2024-05-01T12:00:01.1234567Z", "2024-05-01T12:00:01.123456700Z"},
        {"2024-05-01T12:00:01.1234567899999Z", "2024-05-01T12:00:01.123456789Z"},
        // Instants that nanosecond time points cannot hold.
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59.999999999Z"},
        {"0000-01-01T00:30:00+01:00", "-0001-12-31T23:30:00Z"},
        {"9999-12-31T23:30:00-01:00", "+10000-01-01T00:30:00Z"},
        {"+10000-01-01T00:30:00Z", "+10000-01-01T00:30:00Z"},
        {"-0001-12-31T23:30:00Z", "-0001-12-31T23:30:00Z"},
        {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
        // A leap second folds into the next minute.
        {"2016-12-31T23:59:60Z", "2017-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = parse_rfc3339(c.text);
        ASSERT_TRUE(t.ok()) << t.error();
        EXPECT_EQ(format_rfc3339(*t), c.written);
        // Reading the written form back must give the same instant, which also tests signed years
        // and each fraction width.
        auto again = parse_rfc3339(c.written);
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(*again, *t);
    }
}

TEST(Rfc3339, RejectsMalformedTextWithAReason) {
    struct Case {
        std::string_view text;
        std::string_view reason;
    };
    // Which reason a text gets depends on where reading stops. "+2:00" fails at the colon, where a
    // second hour digit must stand, but "+02:0" simply ends too soon. "+02:00:00" is complete
    // after the minutes, so the rest is trailing. Day 32 fails the plain range check, while 31
    // April passes it and fails against the calendar.
    const Case cases[] = {
        {"", "premature end of input"},
        {"2024-05-01", "premature end of input"},
        {"2024-05-01T12:00:00", "premature end of input"},
        {"2024-05-01T12:00:00   ", "premature end of input"},
        {"2024-05-01T12:00:00.", "premature end of input"},
        {"2024-05-01T12:00:00+02", "premature end of input"},
        {"2024-05-01T12:00:00+02:", "premature end of input"},
        {"2024-05-01T12:00:00UT", "premature end of input"},
        {"2024-05-01X12:00:00Z", "input contains invalid characters"},
        {"2024-05-01_12:00:00Z", "input contains invalid characters"},
        {"2024/05/01T12:00:00Z", "input contains invalid characters"},
        {"2024-5-01T12:00:00Z", "input contains invalid characters"},
        {"24-05-01T12:00:00Z", "input contains invalid characters"},
        {"2024-05-01T12:00Z", "input contains invalid characters"},
        {"2024-05-01T12:00:00.Z", "input contains invalid characters"},
        {"2024-05-01T12:00:00+2:00", "input contains invalid characters"},
        {"2024-05-01T12:00:00+02:0", "premature end of input"},
        {"2024-05-01T12:00:00+02:0x", "input contains invalid characters"},
        {"2024-05-01T12:00:00GMT", "input contains invalid characters"},
        {"2024-05-01T12:00:00UTX", "input contains invalid characters"},
        {"2024-05-01T12:00:00Z x", "trailing input"},
        {"2024-05-01T12:00:00+02:00:00", "trailing input"},
        {"2024-05-01T12:00:00ZZ", "trailing input"},
        {"2024-13-01T12:00:00Z", "input is out of range"},
        {"2024-00-01T12:00:00Z", "input is out of range"},
        {"2024-05-32T12:00:00Z", "input is out of range"},
        {"2024-05-01T24:00:00Z", "input is out of range"},
        {"2024-05-01T12:60:00Z", "input is out of range"},
        {"2024-05-01T12:00:61Z", "input is out of range"},
        {"2024-05-01T12:00:00+24:00", "input is out of range"},
        {"2024-05-01T12:00:00+01:60", "input is out of range"},
        {"+32768-01-01T00:00:00Z", "input is out of range"},
        {"2023-02-29T12:00:00Z", "no possible date and time matching input"},
        {"2024-04-31T12:00:00Z", "no possible date and time matching input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = parse_rfc3339(c.text);
        // The message is evaluated only when the check fails, which is when t holds a value to
        // format.
        ASSERT_FALSE(t.ok()) << format_rfc3339(*t);
        EXPECT_EQ(t.error(), c.reason);
    }
}

TEST(Rfc3339, ConvertsUnixMillisecondsAndTimePoints) {
    struct Case {
        std::int64_t ms;
        std::string_view written;
    };
    // For -1 the whole second is -1 and the rest 999 ms, so the text ends in 59.999 and not in a
    // negative fraction.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1'700'000'000'123, "2023-11-14T22:13:20.123Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {-62'135'596'800'000, "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        DateTime t = from_unix_ms(c.ms);
        EXPECT_EQ(format_rfc3339(t), c.written);
        EXPECT_EQ(to_unix_ms(t), c.ms);
    }

    // Sub-millisecond parts round down, also before the epoch.
    EXPECT_EQ(to_unix_ms(*parse_rfc3339("1969-12-31T23:59:59.9995Z")), -1);

    // One nanosecond before the epoch must become second -1 with 999'999'999 nanoseconds, as nanos
    // is unsigned.
    DateTime from_nanos = sys_time<nanoseconds>(nanoseconds(-1));
    EXPECT_EQ(format_rfc3339(from_nanos), "1969-12-31T23:59:59.999999999Z");
    // Relies on the implicit constructor: a time point counted in days converts without a cast.
    DateTime from_days = sys_days(year{2024} / 2 / 29);
    EXPECT_EQ(format_rfc3339(from_days), "2024-02-29T00:00:00Z");
    // 2.5 billion nanoseconds carry two seconds and leave 500'000'000, the same instant as 2500
    // ms.
    EXPECT_EQ(DateTime(sys_seconds(seconds(0)), 2'500'000'000u), from_unix_ms(2'500));

    DateTime before = now_utc();
    // Two readings of the clock may be equal, so this does not ask for a strict increase.
    EXPECT_LE(before, now_utc());
    // Seconds are compared before nanos: -1 ms has the larger nanos, 999'000'000, yet must sort
    // first.
    EXPECT_LT(from_unix_ms(-1), from_unix_ms(0));
}

}  // namespace
}  // namespace quorvane::text
