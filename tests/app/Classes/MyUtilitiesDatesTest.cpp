// Date stamps, time left, alert offsets, the same-day test and priority names.
#include <gtest/gtest.h>
#include "Classes/MyUtilities.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"

namespace {

// Checks the date and priority helpers of MyUtilities against a fixed setting: Berlin time, US
// English and a clock pinned to 18 December 2026, 09:00. Tests build their dates with local(),
// which reads its fields in whatever zone the device has at that moment, so a date must be made
// before a test switches the zone. Device and clock state is reached through static calls and
// outlives each fixture object, which is why it is set before each test and the clock is released
// after it. Most tests run a table of cases and name the failing input in the message.
class DatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setLocaleIdentifier("en_US");
        // The zone has to be set first, because local() turns 09:00 into a moment using the
        // current calendar.
        PlatformClock::pin(local(2026, 12, 18, 9, 0));
    }
    void TearDown() override {
        PlatformClock::unpin();
        Device::useTemporaryFolder();
    }
    // A local time of the device's zone.
    static NSDate local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        NSDateComponents c;
        c.year = y;
        c.month = mo;
        c.day = d;
        c.hour = h;
        c.minute = mi;
        c.second = s;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    MyUtilities utilities;
};

TEST_F(DatesTest, StampIsLocalTimeInFixedForm) {
    EXPECT_EQ(utilities.getStringFromNSDate(local(2014, 3, 21, 9, 30)), "20140321T093000");
    EXPECT_EQ(utilities.getStringFromNSDate(local(2026, 12, 31, 23, 59, 59)), "20261231T235959");
    // The same moment in another zone of the device.
    const NSDate at = local(2026, 7, 1, 0, 15);
    // 00:15 on 1 July in Berlin (UTC+2) is 22:15 UTC on 30 June, which is 18:15 in New York
    // (UTC-4), so the day and the month change as well as the hour.
    Device::current().setTimeZoneName("America/New_York");
    EXPECT_EQ(utilities.getStringFromNSDate(at), "20260630T181500");
}

// Devices whose locale writes its own digits or counts years in another era still get the
// stamp that other programs read.
TEST_F(DatesTest, StampKeepsGregorianYearsAndAsciiDigitsInEveryLocale) {
    // Made while the locale is still en_US: local() goes through the current calendar, and a
    // Buddhist one would count this year as 2557.
    const NSDate at = local(2014, 3, 21, 9, 30, 5);
    for (const char* locale : {"ar_EG", "th_TH", "th_TH@calendar=buddhist", "fa_IR", "ja_JP"}) {
        Device::current().setLocaleIdentifier(locale);
        EXPECT_EQ(utilities.getStringFromNSDate(at), "20140321T093005") << locale;
    }
    // What the locale itself writes differs, so the fixed locale is what keeps the stamp.
    Device::current().setLocaleIdentifier("ar_EG");
    NSDateFormatter localized;
    localized.setDateFormat("yyyyMMdd'T'HHmmss");
    EXPECT_NE(localized.stringFromDate(at), "20140321T093005");
}

TEST_F(DatesTest, DurationIsTheDifferenceInSeconds) {
    // The result is the first date minus the second, so it turns negative when the first is the
    // earlier one.
    EXPECT_DOUBLE_EQ(utilities.getDurationAndDate2(local(2026, 1, 2), local(2026, 1, 1)), 86400);
    EXPECT_DOUBLE_EQ(utilities.getDurationAndDate2(local(2026, 1, 1), local(2026, 1, 1, 0, 0, 30)),
                     -30);
}

TEST_F(DatesTest, TimeLeftTruncatesTowardZero) {
    struct Case {
        double seconds;
        int32_t days, hours, minutes;
    };
    // The second case is 93834 seconds: one day leaves 7434, two hours leave 234, and three
    // minutes leave 54, which are dropped. Rounding would give 4 minutes, and flooring would turn
    // -59 seconds into -1 minute.
    const Case cases[] = {
        {59, 0, 0, 0},
        {86400 + 2 * 3600 + 3.9 * 60, 1, 2, 3},
        {-(86400 + 2 * 3600 + 3.9 * 60), -1, -2, -3},
        {-59, 0, 0, 0},
        {3 * 86400 + 4 * 3600 + 12 * 60 + 30, 3, 4, 12},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const TimeLeft t = utilities.daysUntil(NSDate::date().dateByAddingTimeInterval(c.seconds));
        EXPECT_EQ(t.days, c.days) << c.seconds;
        EXPECT_EQ(t.hours, c.hours) << c.seconds;
        EXPECT_EQ(t.minutes, c.minutes) << c.seconds;
    }
    // Far dates stay within the numbers' range.
    const TimeLeft far = utilities.daysUntil(NSDate::distantFuture());
    // 300000 days are about 2.6e10 seconds, more than an int32_t holds, so an interval narrowed to
    // 32 bits before the division could not pass.
    EXPECT_GT(far.days, 300000);
}

TEST_F(DatesTest, OffsetParts) {
    struct Case {
        double seconds;
        std::optional<int32_t> year, month, day, hour, minute, second;
        std::string text;
    };
    // A part that comes to zero is absent rather than 0 and adds nothing to the text; each part
    // present brings its own leading space and sign. So -90061, which is -(86400 + 3600 + 60 + 1),
    // fills four parts, and 0 gives an empty text.
    const Case cases[] = {
        {0, {}, {}, {}, {}, {}, {}, ""},
        {-600, {}, {}, {}, {}, -10, {}, " -10 minute(s)"},
        {90000, {}, {}, 1, 1, {}, {}, " 1 day(s) 1 hour(s)"},
        {5400, {}, {}, {}, 1, 30, {}, " 1 hour(s) 30 minute(s)"},
        {45, {}, {}, {}, {}, {}, 45, " 45 second(s)"},
        {-90061, {}, {}, -1, -1, -1, -1, " -1 day(s) -1 hour(s) -1 minute(s) -1 second(s)"},
        // From 18 December 09:00: a month of 31 days and a year of 365.
        {31 * 86400, {}, 1, {}, {}, {}, {}, " 1 month(s)"},
        {365 * 86400 + 7200, 1, {}, {}, 2, {}, {}, " 1 year(s) 2 hour(s)"},
    };
    for (const Case& c : cases) {
        // Months and years have no fixed length, so these expectations hold only from the pinned
        // date: counted from a 30-day month, 31 days would be a month and a day.
        const OffsetParts p = utilities.convertTimeIntervalToStringForDate(c.seconds, std::nullopt);
        EXPECT_EQ(p.year, c.year) << c.seconds;
        EXPECT_EQ(p.month, c.month) << c.seconds;
        EXPECT_EQ(p.day, c.day) << c.seconds;
        EXPECT_EQ(p.hour, c.hour) << c.seconds;
        EXPECT_EQ(p.minute, c.minute) << c.seconds;
        EXPECT_EQ(p.second, c.second) << c.seconds;
        EXPECT_EQ(p.theString, c.text) << c.seconds;
    }
    // The date is not consulted, and the patterns are not translated.
    Device::current().setPreferredLanguages({"ja"});
    EXPECT_EQ(utilities.convertTimeIntervalToStringForDate(-600, local(2001, 1, 1)).theString,
              " -10 minute(s)");
}

TEST_F(DatesTest, SameDay) {
    struct Case {
        std::optional<NSDate> a, b;
        bool same;
    };
    // Two absent dates count as the same day, one absent date does not. The minutes around
    // midnight show that calendar days decide, not elapsed time: 00:01 and 23:59 match, while
    // 23:59 and 00:01 two minutes later do not. The 2027 case keeps month and day equal so that
    // only the year differs.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {local(2026, 3, 1), std::nullopt, false},
        {std::nullopt, local(2026, 3, 1), false},
        {local(2026, 3, 1, 0, 1), local(2026, 3, 1, 23, 59), true},
        {local(2026, 3, 1, 23, 59), local(2026, 3, 2, 0, 1), false},
        {local(2026, 3, 1, 12), local(2027, 3, 1, 12), false},
        {local(2026, 3, 29, 1, 30), local(2026, 3, 29, 23, 0), true}, // the spring-forward day
    };
    for (const Case& c : cases) EXPECT_EQ(MyUtilities::compareDatesAndDate2(c.a, c.b), c.same);
    // Days are those of the device's zone: 23:30 UTC is already the next day in Berlin.
    const NSDate lateUtc = NSDate::dateWithTimeIntervalSince1970(1767223800); // 2025-12-31 23:30Z
    // Berlin is at UTC+1 in winter, so this moment is 00:30 on 1 January 2026 there.
    EXPECT_FALSE(MyUtilities::compareDatesAndDate2(lateUtc, local(2025, 12, 31, 12)));
    EXPECT_TRUE(MyUtilities::compareDatesAndDate2(lateUtc, local(2026, 1, 1, 12)));
}

TEST_F(DatesTest, PriorityNames) {
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(0), "None");
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(1), "Low");
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(2), "Medium");
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(3), "Higth");
    // Numbers outside 0 to 3 give no name at all, which keeps them apart from priority 0 with its
    // real name "None".
    for (NSInteger other : {-1L, 4L, 5L, 9L}) EXPECT_EQ(MyUtilities::getPriorityNameForPriority(other), std::nullopt);
    // The name is looked up in the language set at the time of the call, unlike the offset texts,
    // which stay English under the same setting.
    Device::current().setPreferredLanguages({"ja"});
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(3), "高");
    EXPECT_EQ(MyUtilities::getPriorityNameForPriority(0), "なし");
}

} // namespace
