// Gregorian calendar arithmetic: taking dates apart, adding across month ends, leap days and
// clock changes, differences, lenient dates from components, ranges, start of day and weeks.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "DateTestSupport.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// Checks the calendar against tables of fixed instants written in UTC, so a row states exactly
// which moment goes in and which must come out. The fixture's helper builds a calendar with an
// explicit zone and locale, and the loops hand it the rows and name the failing one through
// SCOPED_TRACE. Results that are dates are mostly compared by their descriptions, results that are
// components field by field. Tests of the current calendar, of today and of components without a
// calendar rest on device or clock state instead, which they set themselves or take from the base
// fixture.
class NSCalendarTest : public DeviceTest {
protected:
    // The default en_US locale means weeks that start on Sunday and a first week that needs only
    // one day. Rows that expect ISO week numbers must therefore pass de_DE, which gives Monday and
    // four days; the zone alone does not change the week rules.
    Ref<NSCalendar> calendar(const std::string& zone, const std::string& locale = "en_US") {
        auto cal = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
        cal->setTimeZone(NSTimeZone::timeZoneWithName(zone));
        cal->setLocale(NSLocale::localeWithLocaleIdentifier(locale));
        return cal;
    }
};

const NSCalendarUnit kAllFields = NSCalendarUnitEra | NSCalendarUnitYear | NSCalendarUnitMonth |
    NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond |
    NSCalendarUnitWeekday | NSCalendarUnitWeekdayOrdinal | NSCalendarUnitWeekOfMonth |
    NSCalendarUnitWeekOfYear | NSCalendarUnitYearForWeekOfYear;

// One instant and the fields it must show on the wall clock of the given zone. Weekdays count from
// Sunday as 1, so Friday is 6 and Saturday 7. The era has no column because all rows lie in era 1.
struct FieldsCase {
    const char* what;
    const char* zone;
    const char* locale;
    NSDate at;
    NSInteger year, month, day, hour, minute, weekday, weekdayOrdinal, weekOfMonth, weekOfYear,
        yearForWeekOfYear;
};

// Each row is read by a calendar of its own, since both zone and locale vary. The two fall-back
// rows are an hour apart but expect identical fields: without the offset, components cannot tell
// the first 01:30 from the second.
TEST_F(NSCalendarTest, ComponentsFromDateInTheCalendarsZoneAndWeekRules) {
    // The weekday ordinal depends on the day of the month alone, not on where weeks start: days 1
    // to 7 give 1 and days 29 to 31 give 5, so 29 March is the fifth Sunday. The week of the month
    // does depend on the week rules. With ISO weeks Sunday 1 March 2026 stands alone in week 0,
    // week 1 runs from the 2nd to the 8th, and the 29th closes week 4.
    const FieldsCase cases[] = {
        // New Year in Berlin is Friday 2027-01-01; with ISO weeks it is still in 2026's week 53
        // and in week 0 of January (three days are too few for a first week).
        {"new year, ISO weeks", "Europe/Berlin", "de_DE", utc(2026, 12, 31, 23, 30),
         2027, 1, 1, 0, 30, 6, 1, 0, 53, 2026},
        // The same instant is Thursday evening in New York, the fifth Thursday of December;
        // with US weeks the week holding 1 January is week 1 of 2027.
        {"new year, US weeks", "America/New_York", "en_US", utc(2026, 12, 31, 23, 30),
         2026, 12, 31, 18, 30, 5, 5, 5, 1, 2027},
        {"leap day", "Europe/Berlin", "de_DE", utc(2028, 2, 29, 12), 2028, 2, 29, 13, 0, 3, 5, 5,
         9, 2028},
        {"just before spring forward", "Europe/Berlin", "de_DE", utc(2026, 3, 29, 0, 59), 2026, 3,
         29, 1, 59, 1, 5, 4, 13, 2026},
        {"just after spring forward", "Europe/Berlin", "de_DE", utc(2026, 3, 29, 1, 0), 2026, 3,
         29, 3, 0, 1, 5, 4, 13, 2026},
        {"first 01:30 of fall back", "America/New_York", "en_US", utc(2026, 11, 1, 5, 30), 2026,
         11, 1, 1, 30, 1, 1, 1, 45, 2026},
        {"second 01:30 of fall back", "America/New_York", "en_US", utc(2026, 11, 1, 6, 30), 2026,
         11, 1, 1, 30, 1, 1, 1, 45, 2026},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NSDateComponents k = calendar(c.zone, c.locale)->componentsFromDate(kAllFields, c.at);
        EXPECT_EQ(k.era, 1);
        EXPECT_EQ(k.year, c.year);
        EXPECT_EQ(k.month, c.month);
        EXPECT_EQ(k.day, c.day);
        EXPECT_EQ(k.hour, c.hour);
        EXPECT_EQ(k.minute, c.minute);
        EXPECT_EQ(k.weekday, c.weekday);
        EXPECT_EQ(k.weekdayOrdinal, c.weekdayOrdinal);
        EXPECT_EQ(k.weekOfMonth, c.weekOfMonth);
        EXPECT_EQ(k.weekOfYear, c.weekOfYear);
        EXPECT_EQ(k.yearForWeekOfYear, c.yearForWeekOfYear);
    }
}

// A field that was not requested must hold the undefined marker and not 0, because 0 is a usable
// value that dateFromComponents would roll over, as month 0 or day 0.
TEST_F(NSCalendarTest, FieldsNotAskedForStayUndefined) {
    const NSDateComponents k = calendar("Europe/Berlin")->componentsFromDate(
        NSCalendarUnitYear | NSWeekCalendarUnit, utc(2026, 12, 18, 12));
    EXPECT_EQ(k.year, 2026);
    EXPECT_EQ(k.week, 51); // the older week unit reads the week of the year
    EXPECT_EQ(k.month, NSDateComponentUndefined);
    EXPECT_EQ(k.day, NSDateComponentUndefined);
    // The older week unit and the week-of-year unit fill separate fields, so asking for one leaves
    // the other undefined even though both count the same weeks.
    EXPECT_EQ(k.weekOfYear, NSDateComponentUndefined);
    EXPECT_EQ(k.nanosecond, NSDateComponentUndefined);
    EXPECT_FALSE(k.timeZone);
    EXPECT_FALSE(k.calendar);

    // Tokyo is nine hours ahead, so 20:00 UTC on the 18th is 05:00 on the 19th there. The zone and
    // the calendar are attached to the components only because their units were requested.
    auto cal = calendar("Asia/Tokyo");
    const NSDateComponents withZone = cal->componentsFromDate(
        NSCalendarUnitDay | NSCalendarUnitTimeZone | NSCalendarUnitCalendar, utc(2026, 12, 18, 20));
    EXPECT_EQ(withZone.day, 19);
    ASSERT_TRUE(withZone.timeZone);
    EXPECT_EQ(withZone.timeZone->name(), "Asia/Tokyo");
    EXPECT_EQ(withZone.calendar, cal);
    // Components that carry their calendar make their date in it, not in the device's.
    NSDateComponents midnight = withZone;
    // With the zone cleared, the attached calendar's own zone has to decide. Only the day was
    // asked for above, so year and month are filled in by hand; the absent hour counts as
    // midnight. Midnight on 19 December in Tokyo is 15:00 UTC on the 18th.
    midnight.timeZone = nullptr;
    midnight.year = 2026;
    midnight.month = 12;
    EXPECT_EQ(midnight.date()->description(), utc(2026, 12, 18, 15).description());
    // Without zone or calendar the same fields are read on the device's terms. The expected 23:00
    // UTC is midnight of the 19th in a zone one hour ahead of UTC, so this line depends on the
    // device zone the base fixture sets up.
    midnight.calendar = nullptr;
    EXPECT_EQ(midnight.date()->description(), utc(2026, 12, 18, 23).description());
}

// A start, the amounts to add and the instant expected. An amount of 0 means that the field is
// left out, as amounts() does not set it.
struct AddCase {
    const char* what;
    const char* zone;
    NSDate start;
    NSInteger years, months, days, hours;
    NSDate expected;
};

// Leaves zero amounts undefined, so the addition also has to cope with missing fields and must not
// take the marker, which is the largest NSInteger, for a quantity. Negative amounts pass through,
// as in the row that goes back a month.
NSDateComponents amounts(NSInteger years, NSInteger months, NSInteger days, NSInteger hours) {
    NSDateComponents c;
    if (years) c.year = years;
    if (months) c.month = months;
    if (days) c.day = days;
    if (hours) c.hour = hours;
    return c;
}

// Years, months and days move the calendar date and keep the local time, while hours are elapsed
// time. Noon in Berlin on 28 March 2026 is 11:00 UTC; one day later noon is 10:00 UTC, only 23
// hours on, whereas 24 hours later it is 11:00 UTC and the wall clock shows 13:00.
TEST_F(NSCalendarTest, AddingClampsToMonthEndsAndKeepsTheWallClockAcrossClockChanges) {
    // A day that the target month lacks becomes that month's last day: 31 January plus a month is
    // 28 February, or the 29th in 2028. With a day added as well, the count goes on from the
    // clamped date, 28 February, to 1 March. Going from 31 March back to February also crosses the
    // clock change, so 10:00 local moves from 08:00 to 09:00 UTC.
    const AddCase cases[] = {
        {"Jan 31 + 1 month", "Europe/Berlin", utc(2026, 1, 31, 9), 0, 1, 0, 0, utc(2026, 2, 28, 9)},
        {"Jan 31 + 1 month, leap year", "Europe/Berlin", utc(2028, 1, 31, 9), 0, 1, 0, 0,
         utc(2028, 2, 29, 9)},
        {"Feb 29 + 1 year", "Europe/Berlin", utc(2028, 2, 29, 9), 1, 0, 0, 0, utc(2029, 2, 28, 9)},
        {"Feb 29 + 4 years", "Europe/Berlin", utc(2028, 2, 29, 9), 4, 0, 0, 0, utc(2032, 2, 29, 9)},
        {"Mar 31 + 1 month", "Europe/Berlin", utc(2026, 3, 31, 8), 0, 1, 0, 0, utc(2026, 4, 30, 8)},
        {"Mar 31 - 1 month", "Europe/Berlin", utc(2026, 3, 31, 8), 0, -1, 0, 0,
         utc(2026, 2, 28, 9)},
        {"Jan 31 + 1 month 1 day: months first", "Europe/Berlin", utc(2026, 1, 31, 9), 0, 1, 1, 0,
         utc(2026, 3, 1, 9)},
        {"Dec 31 + 2 months", "America/New_York", utc(2026, 12, 31, 17), 0, 2, 0, 0,
         utc(2027, 2, 28, 17)},
        {"Berlin noon + 1 day over spring forward", "Europe/Berlin", utc(2026, 3, 28, 11), 0, 0, 1,
         0, utc(2026, 3, 29, 10)},
        {"Berlin noon + 24 hours over spring forward", "Europe/Berlin", utc(2026, 3, 28, 11), 0, 0,
         0, 24, utc(2026, 3, 29, 11)},
        {"Berlin noon + 1 day over fall back", "Europe/Berlin", utc(2026, 10, 24, 10), 0, 0, 1, 0,
         utc(2026, 10, 25, 11)},
        {"New York noon + 1 day over spring forward", "America/New_York", utc(2026, 3, 7, 17), 0,
         0, 1, 0, utc(2026, 3, 8, 16)},
        {"New York noon + 1 day over fall back", "America/New_York", utc(2026, 10, 31, 16), 0, 0,
         1, 0, utc(2026, 11, 1, 17)},
        {"New York 01:30 EDT + 1 hour is 01:30 EST", "America/New_York", utc(2026, 11, 1, 5, 30),
         0, 0, 0, 1, utc(2026, 11, 1, 6, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = calendar(c.zone)->dateByAddingComponentsToDateOptions(
            amounts(c.years, c.months, c.days, c.hours), c.start);
        // The result is empty when the date cannot be computed, so this has to stop the test
        // before the next line dereferences it.
        ASSERT_TRUE(got);
        EXPECT_EQ(got->description(), c.expected.description());
    }
}

TEST_F(NSCalendarTest, AddingKeepsFractionsOfASecondAndWrapsWhenAsked) {
    auto cal = calendar("Europe/Berlin");
    // A quarter of a second is exact in binary, so the comparison below measures what the calendar
    // did to the fraction and not a rounding of the input.
    const NSDate start = utc(2026, 12, 31, 9).dateByAddingTimeInterval(0.25);
    auto plusDay = cal->dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, 1, start);
    ASSERT_TRUE(plusDay);
    EXPECT_DOUBLE_EQ(plusDay->timeIntervalSinceDate(utc(2027, 1, 1, 9)), 0.25);

    // Wrapping rolls December over to January of the same year.
    auto wrapped = cal->dateByAddingUnitValueToDateOptions(NSCalendarUnitMonth, 1,
                                                           utc(2026, 12, 31, 9),
                                                           NSCalendarWrapComponents);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->description(), utc(2026, 1, 31, 9).description());

    // A year of about 1.1 trillion has to give an empty result, not a date from an overflowed
    // calculation. The shift relies on NSInteger being 64 bits wide.
    NSDateComponents huge;
    huge.year = NSInteger(1) << 40;
    EXPECT_FALSE(cal->dateByAddingComponentsToDateOptions(huge, start));
}

// Two instants, the units to express their distance in, and the amount expected for each unit.
// Units outside the mask are expected to be undefined.
struct DiffCase {
    const char* what;
    const char* zone;
    NSDate from, to;
    NSCalendarUnit units;
    NSInteger years, months, days, hours, minutes;
};

// The same two instants give different answers for different masks. From midnight to midnight over
// New York's fall-back day is one day and 0 hours when days are asked for, but 25 hours when only
// hours are.
TEST_F(NSCalendarTest, DifferencesTakeLargestUnitsFirstInCalendarTerms) {
    const NSCalendarUnit ymd = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay;
    const NSCalendarUnit dh = NSCalendarUnitDay | NSCalendarUnitHour;
    const NSInteger u = NSDateComponentUndefined;
    // Each unit takes as many whole steps from the start as fit, with the clamping that addition
    // uses. From 31 January, two months reach 31 March exactly; stepping on from a clamped 28
    // February would give 28 March and leave three days over. Going backwards, all amounts are
    // negative: 2 March less a month is 2 February, and one day less is 1 February.
    const DiffCase cases[] = {
        {"Jan 31 to Feb 28 is one month", "Europe/Berlin", utc(2026, 1, 31, 9), utc(2026, 2, 28, 9),
         ymd, 0, 1, 0, u, u},
        {"Jan 31 to Mar 1", "Europe/Berlin", utc(2026, 1, 31, 9), utc(2026, 3, 1, 9), ymd, 0, 1, 1,
         u, u},
        {"Jan 31 to Mar 31 is two months", "Europe/Berlin", utc(2026, 1, 31, 9),
         utc(2026, 3, 31, 8), ymd, 0, 2, 0, u, u},
        {"30 days from Feb 1", "Europe/Berlin", utc(2026, 2, 1, 9), utc(2026, 3, 3, 9), ymd, 0, 1,
         2, u, u},
        {"30 days from Jan 1", "Europe/Berlin", utc(2026, 1, 1, 9), utc(2026, 1, 31, 9), ymd, 0, 0,
         30, u, u},
        {"leap day to the next Feb 28", "Europe/Berlin", utc(2028, 2, 29, 9), utc(2029, 2, 28, 9),
         ymd, 1, 0, 0, u, u},
        {"over spring forward: one day", "Europe/Berlin", utc(2026, 3, 28, 11),
         utc(2026, 3, 29, 10), dh, u, u, 1, 0, u},
        {"over spring forward: 23 hours", "Europe/Berlin", utc(2026, 3, 28, 11),
         utc(2026, 3, 29, 10), NSCalendarUnitHour, u, u, u, 23, u},
        {"over fall back: one day", "America/New_York", utc(2026, 11, 1, 4), utc(2026, 11, 2, 5),
         dh, u, u, 1, 0, u},
        {"over fall back: 25 hours", "America/New_York", utc(2026, 11, 1, 4), utc(2026, 11, 2, 5),
         NSCalendarUnitHour, u, u, u, 25, u},
        {"an hour back is negative", "Europe/Berlin", utc(2026, 6, 1, 10), utc(2026, 6, 1, 9),
         NSCalendarUnitHour | NSCalendarUnitMinute, u, u, u, -1, 0},
        {"a month and a day back", "Europe/Berlin", utc(2026, 3, 2, 9), utc(2026, 2, 1, 9), ymd, 0,
         -1, -1, u, u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NSDateComponents d =
            calendar(c.zone)->componentsFromDateToDateOptions(c.units, c.from, c.to);
        // All five fields are checked in each row, including those not requested, so a value
        // leaking into a unit outside the mask fails as well.
        EXPECT_EQ(d.year, c.years);
        EXPECT_EQ(d.month, c.months);
        EXPECT_EQ(d.day, c.days);
        EXPECT_EQ(d.hour, c.hours);
        EXPECT_EQ(d.minute, c.minutes);
    }
}

// Fields as a caller might set them, possibly out of range or undefined, and the one instant they
// must stand for.
struct LenientCase {
    const char* what;
    NSInteger year, month, day, hour, minute;
    NSDate expected; // Europe/Berlin
};

// Fields beyond their range carry into the next larger one, in both directions. Month 0 of 2026 is
// December 2025, day 0 of March is the last day of February, and hour 25 on 31 December is 01:00
// on 1 January, which is 00:00 UTC in Berlin's winter.
TEST_F(NSCalendarTest, DateFromComponentsRollsOutOfRangeFieldsOver) {
    const NSInteger u = NSDateComponentUndefined;
    const LenientCase cases[] = {
        {"month 13", 2026, 13, 1, 0, 0, utc(2026, 12, 31, 23)},
        {"month 0", 2026, 0, 15, 0, 0, utc(2025, 12, 14, 23)},
        {"day 0", 2026, 3, 0, 0, 0, utc(2026, 2, 27, 23)},
        {"day 0 in a leap year", 2028, 3, 0, 0, 0, utc(2028, 2, 28, 23)},
        {"day 32", 2026, 1, 32, 0, 0, utc(2026, 1, 31, 23)},
        {"hour 25", 2026, 12, 31, 25, 0, utc(2027, 1, 1, 0)},
        {"minute -1", 2026, 1, 1, 0, -1, utc(2025, 12, 31, 22, 59)},
        {"missing day is the first", 2026, 5, u, u, u, utc(2026, 4, 30, 22)},
        // 02:30 does not exist on the spring-forward day: read with the winter offset.
        {"skipped hour", 2026, 3, 29, 2, 30, utc(2026, 3, 29, 1, 30)},
        // 02:30 happens twice on the fall-back day: the first (summer) one.
        {"repeated hour", 2026, 10, 25, 2, 30, utc(2026, 10, 25, 0, 30)},
    };
    auto cal = calendar("Europe/Berlin", "de_DE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NSDateComponents k;
        // The fields are assigned without a test, as storing the undefined marker is the same as
        // never setting the field. That is how the row with only a year and a month gets its
        // missing day, hour and minute.
        k.year = c.year;
        k.month = c.month;
        k.day = c.day;
        k.hour = c.hour;
        k.minute = c.minute;
        auto got = cal->dateFromComponents(k);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->description(), c.expected.description());
    }
}

TEST_F(NSCalendarTest, DateFromComponentsByWeekdaysWeeksAndOtherZones) {
    // The German locale matters here: the ISO week numbers below hold only with weeks that start
    // on Monday and a first week of at least four days.
    auto cal = calendar("Europe/Berlin", "de_DE");
    // No day is given, so weekday and ordinal have to pick it. May 2026 starts on a Friday, its
    // Sundays are the 3rd and the 10th, and midnight on the 10th in summer time is 22:00 UTC on
    // the 9th.
    NSDateComponents secondSundayOfMay;
    secondSundayOfMay.year = 2026;
    secondSundayOfMay.month = 5;
    secondSundayOfMay.weekday = 1;
    secondSundayOfMay.weekdayOrdinal = 2;
    EXPECT_EQ(cal->dateFromComponents(secondSundayOfMay)->description(),
              utc(2026, 5, 9, 22).description());

    NSDateComponents mondayOfWeek10; // ISO week 10 of 2026 starts on Monday 2 March
    mondayOfWeek10.year = 2026;
    mondayOfWeek10.weekOfYear = 10;
    mondayOfWeek10.weekday = 2;
    EXPECT_EQ(cal->dateFromComponents(mondayOfWeek10)->description(),
              utc(2026, 3, 1, 23).description());

    NSDateComponents isoFriday; // Friday of ISO week 53 of 2026 is New Year's Day 2027
    // The week-numbering year is needed because the day sought lies in calendar year 2027 while
    // its week still belongs to 2026.
    isoFriday.yearForWeekOfYear = 2026;
    isoFriday.weekOfYear = 53;
    isoFriday.weekday = 6;
    EXPECT_EQ(cal->dateFromComponents(isoFriday)->description(), utc(2026, 12, 31, 23).description());

    NSDateComponents inNewYork; // components with their own zone
    inNewYork.year = 2026;
    inNewYork.month = 7;
    inNewYork.day = 4;
    inNewYork.hour = 12;
    inNewYork.timeZone = NSTimeZone::timeZoneWithName("America/New_York");
    // The zone in the components wins over the calendar's for this one conversion. Noon on 4 July
    // is 16:00 UTC in New York, at four hours behind, and 10:00 UTC in Berlin, at two hours ahead.
    EXPECT_EQ(cal->dateFromComponents(inNewYork)->description(), utc(2026, 7, 4, 16).description());
    // ... and the calendar's own zone is back afterwards.
    inNewYork.timeZone = nullptr;
    EXPECT_EQ(cal->dateFromComponents(inNewYork)->description(), utc(2026, 7, 4, 10).description());

    NSDateComponents tooLarge;
    tooLarge.year = NSInteger(1) << 40;
    EXPECT_FALSE(cal->dateFromComponents(tooLarge));
}

// Takes instants apart and puts them together again with the same calendar, across a whole year
// that holds both clock changes.
TEST_F(NSCalendarTest, ComponentsRoundTripThroughDateFromComponents) {
    auto cal = calendar("America/New_York");
    const NSCalendarUnit units = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay |
                                 NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond;
    // The step of seven hours and 13 seconds moves the time of day and the seconds on with each
    // round, giving about 1250 samples that do not settle on full hours. All samples are whole
    // seconds, so the units need no nanoseconds.
    for (NSDate d = utc(2026, 1, 1); d < utc(2027, 1, 1); d = d.dateByAddingTimeInterval(7 * 3600 + 13)) {
        auto back = cal->dateFromComponents(cal->componentsFromDate(units, d));
        ASSERT_TRUE(back);
        // The only instants that do not come back are the second pass of the repeated hour.
        if (*back != d) {
            // dateFromComponents reads a repeated local time as its first pass, so an instant in
            // the second pass would come back exactly one hour early. Any other difference is an
            // error.
            EXPECT_EQ(d.timeIntervalSinceDate(*back), 3600) << d.description();
        }
    }
}

// The location is the smallest value the unit takes, the length how many values there are: days
// start at 1, hours at 0.
struct RangeCase {
    const char* what;
    NSCalendarUnit smaller, larger;
    NSDate at;
    NSUInteger location, length;
};

// These are ranges of field values and not durations, which is why the 23-hour day in Berlin still
// has 24 hours here. A smaller unit that does not fit into the larger one, such as years in a day,
// gives NSNotFound with length 0.
TEST_F(NSCalendarTest, RangeOfUnitInUnit) {
    const RangeCase cases[] = {
        {"days in February", NSCalendarUnitDay, NSCalendarUnitMonth, utc(2026, 2, 10), 1, 28},
        {"days in a leap February", NSCalendarUnitDay, NSCalendarUnitMonth, utc(2028, 2, 10), 1, 29},
        {"days in April", NSCalendarUnitDay, NSCalendarUnitMonth, utc(2026, 4, 10), 1, 30},
        {"days in a leap year", NSCalendarUnitDay, NSCalendarUnitYear, utc(2028, 6, 1), 1, 366},
        {"months in a year", NSCalendarUnitMonth, NSCalendarUnitYear, utc(2026, 6, 1), 1, 12},
        {"hours in a day, even a short one", NSCalendarUnitHour, NSCalendarUnitDay,
         utc(2026, 3, 29, 12), 0, 24},
        {"weekdays in a week", NSCalendarUnitWeekday, NSCalendarUnitWeekOfYear, utc(2026, 6, 1), 1, 7},
        // US weeks: February 2026 starts on a Sunday and fills exactly four weeks.
        {"weeks in February", NSCalendarUnitWeekOfMonth, NSCalendarUnitMonth, utc(2026, 2, 10), 1, 4},
        {"weeks in March", NSCalendarUnitWeekOfMonth, NSCalendarUnitMonth, utc(2026, 3, 10), 1, 5},
        // The week of Tuesday 1 December 2026 holds only five days of December.
        {"days of December in its first week", NSCalendarUnitDay, NSCalendarUnitWeekOfMonth,
         utc(2026, 12, 2, 12), 1, 5},
        {"no sense", NSCalendarUnitYear, NSCalendarUnitDay, utc(2026, 6, 1), NSUInteger(NSNotFound), 0},
    };
    // The US locale decides the week rows. March 2026 starts on a Sunday, so its 31 days touch
    // five Sunday-first weeks; with Monday-first weeks the 1st would belong to a week of its own.
    auto cal = calendar("Europe/Berlin", "en_US");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cal->rangeOfUnitInUnitForDate(c.smaller, c.larger, c.at),
                  NSMakeRange(c.location, c.length));
    }
}

// An instant, the unit that holds it, and that unit's first instant and true length in seconds.
struct SpanCase {
    const char* what;
    const char* zone;
    NSCalendarUnit unit;
    NSDate at;
    NSDate start;
    NSTimeInterval length;
};

// Lengths here are elapsed time, so clock changes show up in them. March in Berlin starts in
// winter time and ends in summer time, which makes it 31 days less 3600 seconds.
TEST_F(NSCalendarTest, StartAndLengthOfTheUnitHoldingADate) {
    // In São Paulo 03:00 UTC is the moment when midnight becomes 01:00, so the day starts at 01:00
    // local time. It ends at 02:00 UTC on the 5th, 23 hours later.
    const SpanCase cases[] = {
        {"spring-forward day is 23 hours", "Europe/Berlin", NSCalendarUnitDay, utc(2026, 3, 29, 12),
         utc(2026, 3, 28, 23), 23 * 3600},
        {"fall-back day is 25 hours", "America/New_York", NSCalendarUnitDay, utc(2026, 11, 1, 12),
         utc(2026, 11, 1, 4), 25 * 3600},
        // Brazil's clocks went from midnight to 01:00 on 4 November 2018.
        {"a day without midnight", "America/Sao_Paulo", NSCalendarUnitDay, utc(2018, 11, 4, 14),
         utc(2018, 11, 4, 3), 23 * 3600},
        {"March in Berlin loses an hour", "Europe/Berlin", NSCalendarUnitMonth, utc(2026, 3, 15),
         utc(2026, 2, 28, 23), 31 * 86400 - 3600},
        {"leap February", "Europe/Berlin", NSCalendarUnitMonth, utc(2028, 2, 15),
         utc(2028, 1, 31, 23), 29 * 86400},
        {"US week starts on Sunday", "Europe/Berlin", NSCalendarUnitWeekOfYear, utc(2026, 12, 18, 12),
         utc(2026, 12, 12, 23), 7 * 86400},
        {"an hour", "Europe/Berlin", NSCalendarUnitHour, utc(2026, 12, 18, 12, 34, 56),
         utc(2026, 12, 18, 12), 3600},
        {"a year", "Europe/Berlin", NSCalendarUnitYear, utc(2028, 7, 1), utc(2027, 12, 31, 23),
         366 * 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs are declared inside the loop so that a row the calendar fails to fill in
        // cannot pass on the values of the row before.
        NSDate start;
        NSTimeInterval length = 0;
        ASSERT_TRUE(calendar(c.zone)->rangeOfUnitStartDateIntervalForDate(c.unit, &start, &length, c.at));
        EXPECT_EQ(start.description(), c.start.description());
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(calendar("America/Sao_Paulo")->startOfDayForDate(utc(2018, 11, 4, 14)).description(),
              utc(2018, 11, 4, 3).description());
}

TEST_F(NSCalendarTest, WeekSettingsComeFromTheLocaleUnlessSet) {
    auto us = calendar("Europe/Berlin", "en_US");
    EXPECT_EQ(us->firstWeekday(), 1u);
    EXPECT_EQ(us->minimumDaysInFirstWeek(), 1u);
    auto de = calendar("Europe/Berlin", "de_DE");
    EXPECT_EQ(de->firstWeekday(), 2u);
    EXPECT_EQ(de->minimumDaysInFirstWeek(), 4u);

    // Monday-first weeks move Sunday 2026-12-20 into the week before.
    const NSDate sunday = utc(2026, 12, 20, 12);
    // 20 December 2026 is a Sunday. With US weeks it opens week 52; once weeks start on Monday it
    // is the last day of the week from the 14th, which is week 51.
    EXPECT_EQ(us->componentFromDate(NSCalendarUnitWeekOfYear, sunday), 52);
    us->setFirstWeekday(2);
    us->setMinimumDaysInFirstWeek(4);
    EXPECT_EQ(us->componentFromDate(NSCalendarUnitWeekOfYear, sunday), 51);
    // Settings made by hand survive a change of locale.
    us->setLocale(NSLocale::localeWithLocaleIdentifier("en_GB"));
    EXPECT_EQ(us->firstWeekday(), 2u);
    us->setFirstWeekday(9); // out of range: ignored
    EXPECT_EQ(us->firstWeekday(), 2u);
}

TEST_F(NSCalendarTest, CurrentCalendarFollowsTheDevice) {
    // A German locale with a New York zone shows that the current calendar takes the two from
    // separate settings: Monday as first weekday from one, noon for 16:00 UTC in July from the
    // other.
    useDevice("de_DE", "America/New_York");
    auto cal = NSCalendar::currentCalendar();
    EXPECT_EQ(cal->timeZone()->name(), "America/New_York");
    EXPECT_EQ(cal->locale()->localeIdentifier(), "de_DE");
    EXPECT_EQ(cal->firstWeekday(), 2u);
    EXPECT_EQ(cal->componentFromDate(NSCalendarUnitHour, utc(2026, 7, 4, 16)), 12);

    // A default zone set by the program takes precedence over the device's zone. The current
    // calendar is fetched again, since the check concerns calendars obtained after the change.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(NSCalendar::currentCalendar()->timeZone()->name(), "Asia/Tokyo");
    EXPECT_FALSE(NSCalendar::calendarWithIdentifier("hebrew"));
}

// Days are bounded by midnight in the calendar's zone, not in UTC. With the clock pinned, today in
// Berlin runs from 23:00 UTC on the 17th up to, but not including, 23:00 UTC on the 18th.
TEST_F(NSCalendarTest, TodayYesterdayAndTomorrowUseThePlatformClock) {
    auto cal = calendar("Europe/Berlin");
    PlatformClock::pin(utc(2026, 12, 18, 22, 30)); // 23:30 in Berlin
    EXPECT_TRUE(cal->isDateInToday(utc(2026, 12, 17, 23, 0)));
    EXPECT_FALSE(cal->isDateInToday(utc(2026, 12, 18, 23, 0))); // already the 19th in Berlin
    EXPECT_TRUE(cal->isDateInTomorrow(utc(2026, 12, 18, 23, 0)));
    EXPECT_TRUE(cal->isDateInYesterday(utc(2026, 12, 17, 12, 0)));
    EXPECT_TRUE(cal->isDateInWeekend(utc(2026, 12, 19, 12)));
    EXPECT_FALSE(cal->isDateInWeekend(utc(2026, 12, 18, 12)));
    // The comparison ignores everything below the given unit: 1 and 31 December are equal by month
    // and in ascending order by day.
    EXPECT_EQ(cal->compareDateToDateToUnitGranularity(utc(2026, 12, 1), utc(2026, 12, 31),
                                                       NSCalendarUnitMonth),
              NSOrderedSame);
    EXPECT_EQ(cal->compareDateToDateToUnitGranularity(utc(2026, 12, 1), utc(2026, 12, 31),
                                                       NSCalendarUnitDay),
              NSOrderedAscending);
}

// All threads read and add through the same calendar object, so working state kept inside it
// without protection could mix up one thread's date with another's. Mismatches are counted
// atomically and asserted once, after the threads have ended.
TEST_F(NSCalendarTest, OneCalendarSharedByThreadsGivesEveryThreadRightAnswers) {
    auto cal = calendar("Europe/Berlin");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run; the calendar and the counter are shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Days stay within 1 to 28, so each exists in February 2026 and adding a month
                // always lands in March without clamping. The thread number shifts the start:
                // thread 0 begins at day 1 and thread 1 at day 21. Noon UTC is 13:00 in Berlin, so
                // the local day equals the one put in.
                const int day = 1 + (t * 300 + i) % 28;
                const NSDate d = utc(2026, 2, day, 12);
                if (cal->componentFromDate(NSCalendarUnitDay, d) != day) ++wrong;
                auto next = cal->dateByAddingUnitValueToDateOptions(NSCalendarUnitMonth, 1, d);
                if (!next || cal->componentFromDate(NSCalendarUnitMonth, *next) != 3) ++wrong;
            }
        });
    }
    // The threads must be joined before the counter is read, and before the vector is destroyed,
    // as destroying a running std::thread ends the process.
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(NSDateComponentsTest, UndefinedMarkerAndFieldAccessByUnit) {
    NSDateComponents c;
    EXPECT_EQ(NSDateComponentUndefined, NSIntegerMax);
    // Each field is checked for the marker right before it is set, while the earlier ones already
    // hold 7. Two units that shared one field would therefore be caught at the second of them.
    for (NSCalendarUnit u : {NSCalendarUnitEra, NSCalendarUnitYear, NSCalendarUnitMonth,
                             NSCalendarUnitDay, NSCalendarUnitHour, NSCalendarUnitMinute,
                             NSCalendarUnitSecond, NSCalendarUnitWeekday,
                             NSCalendarUnitWeekdayOrdinal, NSCalendarUnitWeekOfMonth,
                             NSCalendarUnitWeekOfYear, NSCalendarUnitYearForWeekOfYear,
                             NSCalendarUnitQuarter, NSCalendarUnitNanosecond}) {
        EXPECT_EQ(c.valueForComponent(u), NSDateComponentUndefined);
        c.setValueForComponent(7, u);
        EXPECT_EQ(c.valueForComponent(u), 7);
    }
    EXPECT_EQ(c.month, 7);
    EXPECT_EQ(c.weekdayOrdinal, 7);
    NSDateComponents d = c;
    EXPECT_EQ(c, d);
    // The zone takes part in equality, so components with the same numbers but different zones are
    // not equal.
    d.timeZone = NSTimeZone::UTC();
    EXPECT_FALSE(c == d);
    // The platform's values of the unit flags.
    EXPECT_EQ(NSUInteger(NSCalendarUnitEra | NSCalendarUnitYear | NSCalendarUnitMonth |
                         NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute |
                         NSCalendarUnitSecond),
              254u);
    // Year is 4, month 8 and the older week unit 256, together 268. That bit differs from the 8192
    // of the week of the year, which lets a mask ask for either one separately.
    EXPECT_EQ(NSUInteger(NSYearCalendarUnit | NSMonthCalendarUnit | NSWeekCalendarUnit), 268u);
    EXPECT_EQ(NSUInteger(NSCalendarUnitWeekday | NSCalendarUnitWeekdayOrdinal |
                         NSCalendarUnitWeekOfMonth | NSCalendarUnitWeekOfYear |
                         NSCalendarUnitYearForWeekOfYear),
              512u + 1024 + 4096 + 8192 + 16384);
}

} // namespace
