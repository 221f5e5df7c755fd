/*
 * Turns a cron expression into sets of allowed values and walks the calendar to find the minutes
 * they allow. parse_cron() splits the text into fields, reads each against its entry in
 * field_rules and copies the result into a CronSchedule. next_times() then needs only that
 * schedule: it tests whole days first and looks at hours and minutes just for days that run.
 * Nothing is kept between calls.
 */
#include "schedule.h"

#include <charconv>
#include <chrono>
#include <optional>

namespace quorvane::vendor_server {
namespace {

struct FieldRule {
    std::string_view name;
    unsigned low;
    unsigned high;
};

// The order is that of the fields in the text, as parse_cron() pairs them by index. Day of week
// goes to 7 because Sunday may be written as 0 or 7.
constexpr FieldRule field_rules[] = {
    {"minute", 0, 59}, {"hour", 0, 23}, {"day of month", 1, 31}, {"month", 1, 12}, {"day of week", 0, 7},
};

// The whole text must be digits: "5x", "-1", empty text and numbers too large for unsigned all
// give nullopt.
std::optional<unsigned> number(std::string_view text) {
    unsigned n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// Sets the values of one field in `bits` (indexed by value); false when the
// field does not read.
bool parse_field(std::string_view field, const FieldRule& rule, std::vector<bool>& bits) {
    bits.assign(rule.high + 1, false);
    std::size_t start = 0;
    // The "<=" lets a trailing comma count as an empty last item, so "1," is refused. After the
    // last item, start is size + 1 and the loop ends.
    while (start <= field.size()) {
        std::size_t comma = field.find(',', start);
        if (comma == std::string_view::npos) comma = field.size();
        std::string_view item = field.substr(start, comma - start);
        unsigned step = 1;
        if (auto slash = item.find('/'); slash != std::string_view::npos) {
            auto n = number(item.substr(slash + 1));
            if (!n || *n == 0) return false;
            step = *n;
            item = item.substr(0, slash);
        }
        unsigned from = rule.low, to = rule.high;
        if (item != "*") {
            auto dash = item.find('-');
            auto a = number(item.substr(0, dash));
            if (!a) return false;
            from = *a;
            if (dash != std::string_view::npos) {
                auto b = number(item.substr(dash + 1));
                if (!b) return false;
                to = *b;
            } else if (step == 1) {
                to = from;
            }
        }
        // This keeps the index below inside bits. Ranges do not wrap around, so "22-2" for hours
        // is refused.
        if (from < rule.low || to > rule.high || from > to) return false;
        for (unsigned v = from; v <= to; v += step)
            bits[v] = true;
        start = comma + 1;
    }
    return true;
}

// Runs of blanks separate fields and no field is ever empty, which lets parse_cron() call front()
// on them. The views point into the caller's text.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

template <std::size_t N>
void copy_bits(const std::vector<bool>& from, std::bitset<N>& to) {
    for (std::size_t v = 0; v < from.size() && v < N; ++v)
        to[v] = from[v];
}

}  // namespace

Result<CronSchedule, std::string> parse_cron(std::string_view text) {
    const auto fields = split_fields(text);
    if (fields.size() != 5)
        return fail(
            std::string("A schedule has five fields: minute, hour, day of month, month and day of week."));
    std::vector<bool> bits[5];
    for (std::size_t i = 0; i < 5; ++i)
        if (!parse_field(fields[i], field_rules[i], bits[i]))
            return fail("The " + std::string(field_rules[i].name) + " field \"" + std::string(fields[i]) +
                        "\" is not valid.");
    CronSchedule s;
    copy_bits(bits[0], s.minutes);
    copy_bits(bits[1], s.hours);
    copy_bits(bits[2], s.days);
    copy_bits(bits[3], s.months);
    copy_bits(bits[4], s.weekdays);
    // The weekday set has no place for 7, and copy_bits() stops before it, so Sunday written as 7
    // is carried over to 0 here.
    if (bits[4][7]) s.weekdays[0] = true;
    s.any_day = fields[2].front() == '*';
    s.any_weekday = fields[4].front() == '*';
    return s;
}

std::vector<text::DateTime> next_times(const CronSchedule& s, text::DateTime after, std::size_t count) {
    using namespace std::chrono;
    std::vector<text::DateTime> out;
    const sys_seconds limit = after.seconds;
    const sys_days first = floor<days>(limit);
    // The search covers 1830 days from the day of `after`, so a date that never comes, such as 30
    // February, ends with an empty list.
    for (sys_days day = first; day < first + days(5 * 366) && out.size() < count; day += days(1)) {
        const year_month_day date(day);
        const unsigned weekday = year_month_weekday(day).weekday().c_encoding();
        if (!s.months[static_cast<unsigned>(date.month())]) continue;
        const bool day_hit = s.days[static_cast<unsigned>(date.day())];
        const bool weekday_hit = s.weekdays[weekday];
        // With both day fields restricted either is enough: "0 9 13 * 5" runs at 9:00 on every
        // 13th and on every Friday.
        const bool runs = s.any_day && s.any_weekday ? true
                          : s.any_day                ? weekday_hit
                          : s.any_weekday            ? day_hit
                                                     : day_hit || weekday_hit;
        if (!runs) continue;
        for (unsigned h = 0; h < 24 && out.size() < count; ++h) {
            if (!s.hours[h]) continue;
            for (unsigned m = 0; m < 60 && out.size() < count; ++m) {
                if (!s.minutes[m]) continue;
                const sys_seconds at = day + hours(h) + minutes(m);
                // The first day is walked from midnight, so times up to the limit must be skipped.
                // After 10:15:30, 10:15 is dropped and 10:16 can be the first.
                if (at > limit) out.emplace_back(at);
            }
        }
    }
    return out;
}

}  // namespace quorvane::vendor_server
