// Date stamps, the time left until a date, alert offsets taken apart into calendar parts, the
// same-day test and the names of the older reminder priorities.
#include "Classes/MyUtilities.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"

namespace {

// Whole units of a span, truncated toward zero and kept within 32 bits.
int32_t truncated(double v) {
    // NaN fails both range tests below and would reach the cast, whose result is undefined for it.
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    // The limits are applied before the cast, because converting a double outside the 32-bit range
    // is undefined.
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

} // namespace

std::string MyUtilities::getStringFromNSDate(NSDate date) {
    // The stamp is read by machines: the fixed locale keeps Gregorian years and ASCII digits
    // on devices set to Thai, Arabic or any other locale with its own numbers.
    NSDateFormatter formatter;
    formatter.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    // The quoted T is literal: 5 March 2021 at 14:07:09 becomes "20210305T140709". The stamp
    // carries no zone mark.
    formatter.setDateFormat("yyyyMMdd'T'HHmmss");
    return formatter.stringFromDate(date);
}

// Signed seconds, positive when date1 is the later one.
double MyUtilities::getDurationAndDate2(NSDate date1, NSDate date2) {
    return date1.timeIntervalSince1970() - date2.timeIntervalSince1970();
}

// Takes whole days off first, then hours, then minutes, and drops leftover seconds: 93784 seconds
// give 1 day, 2 hours, 3 minutes. For a past date the parts are negative or zero, as truncation
// goes toward zero.
TimeLeft MyUtilities::daysUntil(NSDate date) {
    double x = date.timeIntervalSinceNow();
    TimeLeft left;
    left.days = truncated(x / 3600 / 24);
    x -= double(left.days) * 86400;
    left.hours = truncated(x / 3600);
    left.minutes = truncated((x - double(left.hours) * 3600) / 60);
    return left;
}

// Measures the interval from the present moment, so the split depends on the calendar: 31 days
// from 1 February in a common year are 1 month and 3 days, while from 1 January they are exactly 1
// month.
OffsetParts MyUtilities::convertTimeIntervalToStringForDate(NSTimeInterval interval,
                                                            const std::optional<NSDate>&) {
    const NSDate now = NSDate::date();
    const NSDate later = now.dateByAddingTimeInterval(interval);
    const NSDateComponents parts = NSCalendar::currentCalendar()->componentsFromDateToDateOptions(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
            NSCalendarUnitMinute | NSCalendarUnitSecond,
        now, later);
    // Ties a calendar value to its OffsetParts member, so one loop fills both the field and the
    // text.
    struct Part {
        NSInteger value;
        std::optional<int32_t> OffsetParts::*field;
        const char* pattern;
    };
    const Part order[] = {
        {parts.year, &OffsetParts::year, "%d year(s)"},
        {parts.month, &OffsetParts::month, "%d month(s)"},
        {parts.day, &OffsetParts::day, "%d day(s)"},
        {parts.hour, &OffsetParts::hour, "%d hour(s)"},
        {parts.minute, &OffsetParts::minute, "%d minute(s)"},
        {parts.second, &OffsetParts::second, "%d second(s)"},
    };
    OffsetParts out;
    for (const Part& p : order) {
        // Zero parts leave their field unset and add no text, so an interval of 0 produces
        // neither.
        if (p.value == 0 || p.value == NSDateComponentUndefined) continue;
        const int32_t v = truncated(double(p.value));
        out.*(p.field) = v;
        char text[48];
        std::snprintf(text, sizeof text, p.pattern, int(v));
        // Each part brings its own leading space: 5400 seconds read " 1 hour(s) 30 minute(s)", and
        // -900 reads " -15 minute(s)".
        out.theString += " ";
        out.theString += text;
    }
    return out;
}

// Two missing dates count as equal, one missing date does not. Days are those of the current
// calendar, so 23:59 and 00:01 differ though two minutes apart.
bool MyUtilities::compareDatesAndDate2(const std::optional<NSDate>& date1,
                                       const std::optional<NSDate>& date2) {
    if (!date1 && !date2) return true;
    if (!date1 || !date2) return false;
    const NSCalendarUnit units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay;
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents a = calendar->componentsFromDate(units, *date1);
    const NSDateComponents b = calendar->componentsFromDate(units, *date2);
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Numbers outside 0 to 3 give no value, not "None".
std::optional<std::string> MyUtilities::getPriorityNameForPriority(NSInteger priority) {
    static const std::pair<NSInteger, const char*> names[] = {
        {0, "None"}, {1, "Low"}, {2, "Medium"}, {3, "Higth"}};
    for (const auto& [number, name] : names)
        if (number == priority) return NSLocalizedString(name);
    return std::nullopt;
}
