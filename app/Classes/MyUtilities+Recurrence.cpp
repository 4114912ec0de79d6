// Recurrence date arithmetic: the first start a new recurrence rule gives an event, whether
// events repeat, and the weekday positions that the recurrence editors show.
//
// The search for a rule's next start works on whole days of the proleptic Gregorian
// calendar (days since 1970-01-01) and composes the result in the current calendar only at
// the end, at the start's hour and minute.
#include "Classes/MyUtilities.h"

#include <algorithm>
#include <cstdint>
#include "eventkit/EKEvent.h"
#include "eventkit/EKRecurrenceRule.h"
#include "foundation/NSCalendar.h"

namespace {

// ---- days of the Gregorian calendar ----

long daysFromCivil(long y, long m, long d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last, where it shifts no later month.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Division truncates toward zero, so negative years are
    // lowered by 399 first to round down and keep yoe in 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before that month, as five
    // months from March span 153 days.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day 0 to 1970-01-01. That date has y 1969, era 4, yoe 369 and doy 306, so doe
    // is 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

struct CivilDay {
    long year, month, day;
};

// Inverse of daysFromCivil, using the same March-based years and 400-year eras. The two must keep
// the same offset and era length, or a day would not survive the round trip.
CivilDay civilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days gathered so far within the era before dividing by 365; otherwise the
    // last days of a year would slip into the next one.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    // January and February carry the number of the following civil year, which undoes the shift
    // made in daysFromCivil.
    return {yoe + era * 400 + (m <= 2), m, d};
}

bool isLeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, because it indexes the table directly; yearlyDays tests a listed
// month before calling this.
long daysInMonth(long y, long m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// 1 Sunday ... 7 Saturday; 1970-01-01 was a Thursday.
long weekdayOfDays(long z) { return ((z + 4) % 7 + 7) % 7 + 1; }

// The n-th (from the end when negative) weekday of a month as a day of the month; 0 when the
// month has no such day.
long nthWeekdayOfMonth(long y, long m, long weekday, long n) {
    const long dim = daysInMonth(y, m);
    if (n > 0) {
        // Steps forward from the 1st to the wanted weekday; adding 7 keeps the remainder from
        // going negative. If the 1st is a Wednesday (4) and Monday (2) is wanted, (2 - 4 + 7) % 7
        // = 5, so the first Monday is the 6th.
        const long first = 1 + (weekday - weekdayOfDays(daysFromCivil(y, m, 1)) + 7) % 7;
        const long d = first + (n - 1) * 7;
        return d <= dim ? d : 0;
    }
    if (n < 0) {
        // Steps back from the last day in the same way. If the 30th is a Friday (6), the last
        // Monday is 30 - (6 - 2 + 7) % 7 = 26; n = -2 then gives the 19th and n = -5 gives 0.
        const long last = dim - (weekdayOfDays(daysFromCivil(y, m, dim)) - weekday + 7) % 7;
        const long d = last + (n + 1) * 7;
        return d >= 1 ? d : 0;
    }
    // Week number 0 names no single day; monthlyDays and yearlyDays handle it themselves before
    // they call this.
    return 0;
}

// ---- a rule as lists of whole numbers ----

struct WeekdayEntry {
    long weekday;    // 1 Sunday ... 7 Saturday
    long weekNumber; // 0: every such weekday; negative: counted from the end
};

// Plain copy of a rule, made by patternOf, that the search functions read. An empty list sets no
// limit. The number lists are sorted and distinct, while the weekday entries keep the rule's order
// and may repeat.
struct RulePattern {
    long frequency = 0; // 0 daily, 1 weekly, 2 monthly, 3 yearly
    long interval = 1;
    long firstWeekday = 1; // the day weeks begin with
    std::vector<WeekdayEntry> daysOfTheWeek;
    std::vector<long> daysOfTheMonth, monthsOfTheYear, weeksOfTheYear, daysOfTheYear,
        setPositions;
};

bool listed(const std::vector<long>& list, long value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// std::unique only drops equal neighbours, so the sort has to come first.
void sortUnique(std::vector<long>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Keeps the set positions of `days` (ascending, distinct); every day without set positions.
std::vector<long> atSetPositions(const std::vector<long>& days, const std::vector<long>& positions) {
    if (positions.empty()) return days;
    std::vector<long> out;
    const long n = long(days.size());
    // Positions count from 1, or back from -1 for the last day. For days 5, 12, 19, 26 the
    // positions 1 and -1 pick 5 and 26; a position beyond the size picks nothing.
    for (long p : positions) {
        if (p > 0 && p <= n) out.push_back(days[p - 1]);
        if (p < 0 && -p <= n) out.push_back(days[n + p]);
    }
    // Two positions can name the same day, such as 1 and -4 of four days, and negative positions
    // are visited first, so the result is put in order again.
    sortUnique(out);
    return out;
}

// How many periods of a rule are searched before the start itself is taken: enough for a day
// that only some months or years have (31 February never comes; 29 February every 4 to 8
// years).
constexpr long kPeriodsSearched = 400;

// The event's start in both forms. The day count and weekday must be derived from the same year,
// month and day, because the search compares with either.
struct StartDay {
    long days; // days since 1970-01-01
    long year, month, day, weekday;
};

// Days of month (y, m) that the monthly rule gives, ascending.
std::vector<long> monthlyDays(const RulePattern& rule, const StartDay& start, long y, long m) {
    const long dim = daysInMonth(y, m);
    std::vector<long> days;
    // Weekday entries lead when there are any, and days of the month then only filter them: Friday
    // with 13 gives the 13th only in months where it is a Friday.
    if (!rule.daysOfTheWeek.empty()) {
        for (const WeekdayEntry& e : rule.daysOfTheWeek) {
            if (e.weekNumber == 0) {
                for (long d = nthWeekdayOfMonth(y, m, e.weekday, 1); d >= 1 && d <= dim; d += 7)
                    days.push_back(d);
            } else if (long d = nthWeekdayOfMonth(y, m, e.weekday, e.weekNumber)) {
                days.push_back(d);
            }
        }
        if (!rule.daysOfTheMonth.empty()) {
            std::vector<long> kept;
            // A day is tested under both its numbers. In a 30-day month the 30th is also 30 - 30 -
            // 1 = -1, the last day.
            for (long d : days)
                if (listed(rule.daysOfTheMonth, d) || listed(rule.daysOfTheMonth, d - dim - 1))
                    kept.push_back(d);
            days.swap(kept);
        }
    } else if (!rule.daysOfTheMonth.empty()) {
        for (long d : rule.daysOfTheMonth) {
            // Turns a number from the end into a day: -1 in a 30-day month is 30 + -1 + 1 = 30.
            // Day 31 there is dropped, not moved to the 30th.
            const long resolved = d < 0 ? dim + d + 1 : d;
            if (resolved >= 1 && resolved <= dim) days.push_back(resolved);
        }
    } else if (start.day <= dim) {
        days.push_back(start.day);
    }
    // Entries are visited in the rule's order and may overlap, but atSetPositions counts along an
    // ascending list without repeats.
    sortUnique(days);
    return atSetPositions(days, rule.setPositions);
}

// Days of year y (as days since 1970) that the yearly rule gives, ascending.
std::vector<long> yearlyDays(const RulePattern& rule, const StartDay& start, long y) {
    std::vector<long> days;
    // With no day limits one date per month is enough; otherwise the whole year is walked and a
    // day must pass each limit that is set.
    if (rule.daysOfTheWeek.empty() && rule.daysOfTheMonth.empty() && rule.daysOfTheYear.empty()) {
        // Only months, or nothing: the start's day in those months (or in the start's month).
        std::vector<long> months = rule.monthsOfTheYear;
        if (months.empty()) months.push_back(start.month);
        for (long m : months)
            if (m >= 1 && m <= 12 && start.day <= daysInMonth(y, m))
                days.push_back(daysFromCivil(y, m, start.day));
    } else {
        const long first = daysFromCivil(y, 1, 1);
        const long daysInYear = isLeapYear(y) ? 366 : 365;
        for (long i = 0; i < daysInYear; ++i) {
            const CivilDay c = civilFromDays(first + i);
            if (!rule.monthsOfTheYear.empty() && !listed(rule.monthsOfTheYear, c.month)) continue;
            // i counts from 0, so i + 1 is the day's number in the year and i - daysInYear its
            // number from the end: 31 December of a common year has i = 364, giving 365 and -1.
            if (!rule.daysOfTheYear.empty() && !listed(rule.daysOfTheYear, i + 1) &&
                !listed(rule.daysOfTheYear, i - daysInYear))
                continue;
            const long dim = daysInMonth(y, c.month);
            if (!rule.daysOfTheMonth.empty() && !listed(rule.daysOfTheMonth, c.day) &&
                !listed(rule.daysOfTheMonth, c.day - dim - 1))
                continue;
            if (!rule.daysOfTheWeek.empty()) {
                const long wd = weekdayOfDays(first + i);
                bool fits = false;
                // One fitting entry is enough, whatever the others say.
                for (const WeekdayEntry& e : rule.daysOfTheWeek) {
                    if (e.weekday != wd) continue;
                    if (e.weekNumber == 0) {
                        fits = true;
                    } else if (!rule.monthsOfTheYear.empty()) {
                        // Within the month: the n-th such weekday of it.
                        fits = nthWeekdayOfMonth(y, c.month, wd, e.weekNumber) == c.day;
                    } else {
                        // Within the year.
                        const long n = e.weekNumber;
                        // The first seven days hold the first of each weekday, the next seven the
                        // second. Day i = 9 gives 9 / 7 + 1 = 2; from the end of a common year, i
                        // = 357 gives -((364 - 357) / 7 + 1) = -2.
                        const long index = n > 0 ? i / 7 + 1 : -((daysInYear - 1 - i) / 7 + 1);
                        fits = index == n;
                    }
                    // Without this break a later entry for the same weekday would overwrite fits
                    // and lose the match.
                    if (fits) break;
                }
                if (!fits) continue;
            }
            days.push_back(first + i);
        }
    }
    sortUnique(days);
    return atSetPositions(days, rule.setPositions);
}

// The first day on or after the start that the rule gives; none when none can be found.
std::optional<long> nextStartDay(const RulePattern& rule, const StartDay& start) {
    // An interval below 1 would search the same period again or go backwards, so it is raised to
    // 1.
    const long interval = std::max(1L, rule.interval);
    switch (rule.frequency) {
    case 0: // daily: the start's own day
        // Other limits of a daily rule are not consulted.
        return start.days;
    case 1: { // weekly
        // Weekdays by their place in the week, which begins with the rule's first weekday.
        auto place = [&](long wd) { return (wd - rule.firstWeekday + 14) % 7; };
        std::vector<long> places;
        for (const WeekdayEntry& e : rule.daysOfTheWeek)
            if (e.weekday >= 1 && e.weekday <= 7) places.push_back(place(e.weekday));
        // A weekly rule without weekdays repeats on the start's weekday, which also guarantees
        // that places.front() below exists.
        if (places.empty()) places.push_back(place(start.weekday));
        sortUnique(places);
        const long startPlace = place(start.weekday);
        // Places are ascending, so the first one not before the start is the nearest. With weeks
        // from Monday, a Wednesday start (2) and Monday and Friday listed (0 and 4), the result is
        // two days on.
        for (long p : places)
            if (p >= startPlace) return start.days + (p - startPlace);
        // The start's week has no listed day left, so the first place of the next week the
        // interval allows is taken. A Saturday start (5), Monday listed and interval 2 give start
        // - 5 + 14 + 0, the Monday nine days later.
        const long weekStart = start.days - startPlace;
        return weekStart + interval * 7 + places.front();
    }
    case 2: { // monthly
        if (!rule.weeksOfTheYear.empty() || !rule.daysOfTheYear.empty()) return std::nullopt;
        // Months as one running count make year changes plain division: November 2023 is 24286,
        // and three months on 24289 / 12 = 2024 with remainder 1, February.
        const long startMonths = start.year * 12 + (start.month - 1);
        for (long k = 0; k < kPeriodsSearched; ++k) {
            const long months = startMonths + k * interval;
            const long y = months / 12, m = months % 12 + 1;
            // A month the rule does not list still uses up one of the periods searched.
            if (!rule.monthsOfTheYear.empty() && !listed(rule.monthsOfTheYear, m)) continue;
            for (long d : monthlyDays(rule, start, y, m))
                if (k > 0 || d >= start.day) return daysFromCivil(y, m, d);
        }
        return std::nullopt;
    }
    case 3: { // yearly
        if (!rule.weeksOfTheYear.empty()) return std::nullopt;
        // Days are compared as absolute counts, so the start's year needs no special case. Years
        // between intervals are never tried: 29 February every 4 years from 2023 finds none.
        for (long k = 0; k < kPeriodsSearched; ++k)
            for (long d : yearlyDays(rule, start, start.year + k * interval))
                if (d >= start.days) return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Filters the rule's values to the ranges the search relies on, so the functions above need not
// test weekdays or list limits again.
RulePattern patternOf(const EKRecurrenceRule& rule, const NSCalendar& calendar) {
    RulePattern p;
    p.frequency = rule.frequency;
    p.interval = rule.interval;
    // A rule without a valid first weekday takes the calendar's, which decides where weekly
    // intervals are counted from.
    p.firstWeekday = rule.firstDayOfTheWeek >= 1 && rule.firstDayOfTheWeek <= 7
                         ? rule.firstDayOfTheWeek
                         : long(calendar.firstWeekday());
    for (const EKRecurrenceDayOfWeek& d : rule.daysOfTheWeek)
        if (d.dayOfTheWeek() >= 1 && d.dayOfTheWeek() <= 7)
            p.daysOfTheWeek.push_back({d.dayOfTheWeek(), d.weekNumber()});
    // Drops zeros, which name no position from either end, and numbers whose size exceeds the
    // limit, then sorts the rest.
    auto numbers = [](const std::vector<NSInteger>& in, long limit) {
        std::vector<long> out;
        for (NSInteger v : in)
            if (v != 0 && v >= -limit && v <= limit) out.push_back(v);
        sortUnique(out);
        return out;
    };
    p.daysOfTheMonth = numbers(rule.daysOfTheMonth, 31);
    p.weeksOfTheYear = numbers(rule.weeksOfTheYear, 53);
    p.daysOfTheYear = numbers(rule.daysOfTheYear, 366);
    p.setPositions = numbers(rule.setPositions, 366);
    // Months cannot be counted from the end, so the negative values that numbers lets through are
    // left out here.
    for (NSInteger m : numbers(rule.monthsOfTheYear, 12))
        if (m > 0) p.monthsOfTheYear.push_back(m);
    return p;
}

} // namespace

// Splits the date, searches in whole days and composes the answer again. A rule that gives no day
// keeps the start's own day.
NSDate MyUtilities::getNextStartDateForRecurrenceRuleForDate(const EKRecurrenceRule& rule,
                                                             NSDate date) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents c = calendar->componentsFromDate(
        NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour |
            NSCalendarUnitMinute,
        date);
    StartDay start;
    start.year = c.year;
    start.month = c.month;
    start.day = c.day;
    start.days = daysFromCivil(c.year, c.month, c.day);
    start.weekday = weekdayOfDays(start.days);
    // Nothing found: the start's own day.
    const long day = nextStartDay(patternOf(rule, *calendar), start).value_or(start.days);
    const CivilDay found = civilFromDays(day);
    NSDateComponents result;
    result.year = found.year;
    result.month = found.month;
    result.day = found.day;
    result.hour = c.hour;
    result.minute = c.minute;
    // Seconds are dropped, so even on the same day the result can be earlier than the date passed
    // in: 10:30:45 becomes 10:30:00.
    result.second = 0;
    return calendar->dateFromComponents(result).value_or(date);
}

// Null entries are skipped, and the first repeating event settles the answer.
bool MyUtilities::checkAnyRepeatingEvents(const std::vector<Ref<EKEvent>>& events) {
    for (const Ref<EKEvent>& e : events)
        if (e && e->repeats()) return true;
    return false;
}

bool MyUtilities::checkRepeatingEvents(const std::vector<Ref<EKEvent>>& events) {
    for (const Ref<EKEvent>& e : events) {
        if (!e) continue;
        for (const Ref<EKRecurrenceRule>& r : e->recurrenceRules()) {
            if (!r || !r->recurrenceEnd) continue;
            const EKRecurrenceEnd& end = *r->recurrenceEnd;
            // An end date counts, and so does an occurrence count of -1, which is UINT32_MAX as 32
            // bits. An ordinary count such as 10 does not, nor does a rule without an end.
            if (end.endDate() || uint32_t(end.occurrenceCount()) == UINT32_MAX) return true;
        }
    }
    return false;
}

// Expects an ascending array and returns the item itself if present, else the next larger one,
// wrapping to the front. In 2, 4, 6 the item 3 gives 4 and 7 gives 2; an empty array returns the
// item.
NSInteger MyUtilities::findNextItemFromArrayItem(const std::vector<NSInteger>& array, NSInteger item) {
    if (array.empty()) return item;
    for (size_t i = 0; i < array.size(); ++i) {
        if (array[i] == item) return item;
        // An item below the first element has no smaller neighbour, so the pair test on the next
        // line would miss it.
        if (i == 0 && array[0] > item) return array[0];
        if (array[i] < item && i + 1 < array.size() && array[i + 1] > item) return array[i + 1];
    }
    return array.front();
}

// Gives the weekday's place in its month, or -1 when it is the last one. The 25th of a 31-day
// month is a fourth weekday, but seven days later is the next month, so it gives -1.
NSInteger MyUtilities::getWeekOrdinalNumber(NSDate date) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    const NSDateComponents c =
        calendar->componentsFromDate(NSCalendarUnitMonth | NSCalendarUnitWeekdayOrdinal, date);
    // The third such weekday is at latest the 21st, so a later one must follow and the test for
    // the last can be skipped.
    if (c.weekdayOrdinal <= 3) return c.weekdayOrdinal;
    const std::optional<NSDate> weekLater =
        calendar->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, 7, date);
    if (!weekLater || calendar->componentFromDate(NSCalendarUnitMonth, *weekLater) != c.month)
        return -1;
    return c.weekdayOrdinal;
}

// Names the day by weekday and ordinal and leaves the calendar to resolve it; callers must handle
// an empty result.
std::optional<NSDate> MyUtilities::getNthWeekdayForYearAndMonthBasedOn(NSInteger n,
                                                                      NSInteger weekday,
                                                                      NSInteger year,
                                                                      NSInteger month,
                                                                      const NSCalendar& calendar) {
    NSDateComponents c;
    c.year = year;
    c.month = month;
    c.weekday = weekday;
    c.weekdayOrdinal = n;
    return calendar.dateFromComponents(c);
}

// Edits the set in place. Only the number of weekdays is looked at, not which they are; sizes
// other than 7, 2 and 5 leave the set alone.
void MyUtilities::justifyDaysOfTheMonthForDaysOfWeekAndWeekOrdinal(
    std::set<NSInteger>& daysOfTheMonth, const std::vector<EKRecurrenceDayOfWeek>& daysOfWeek,
    NSInteger weekOrdinal) {
    // Replaces what the set holds within 1 to 31; numbers outside that range, such as negative
    // ones, stay.
    auto keepOnly = [&](NSInteger from, NSInteger to) {
        for (NSInteger d = 1; d <= 31; ++d) {
            if (d >= from && d <= to)
                daysOfTheMonth.insert(d);
            else
                daysOfTheMonth.erase(d);
        }
    };
    auto add = [&](NSInteger from, NSInteger to) {
        for (NSInteger d = from; d <= to; ++d) daysOfTheMonth.insert(d);
    };
    switch (daysOfWeek.size()) {
    case 7:
        // With all seven weekdays the n-th day is simply day n of the month, and -1 its last day.
        daysOfTheMonth.insert(weekOrdinal);
        break;
    case 2:
        switch (weekOrdinal) {
        case 1:
            for (NSInteger d = 1; d <= 6; ++d)
                if (!daysOfTheMonth.erase(d)) daysOfTheMonth.insert(d);
            break;
        // These ranges span where the n-th day of a Saturday and Sunday pair can fall. The second
        // is the 2nd if the month begins on Saturday and the 7th if it begins on Sunday.
        case 2: keepOnly(2, 7); break;
        case 3: keepOnly(8, 13); break;
        case 4: keepOnly(9, 14); break;
        case -1: keepOnly(23, 31); break;
        default: break;
        }
        break;
    case 5:
        // If the five are Monday to Friday, the n-th comes no later than 2 + n: a month that
        // begins on Saturday has its first on the 3rd. Days already in the set remain.
        if (weekOrdinal >= 1 && weekOrdinal <= 4) add(1, 2 + weekOrdinal);
        break;
    default:
        break;
    }
}
