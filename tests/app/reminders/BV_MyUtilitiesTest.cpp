// The module's helpers: repeating lists, offsets in calendar parts, the same-day test and the
// reminder priority names.
#include <gtest/gtest.h>
#include "app/reminders/ReminderFixture.h"
#include "eventkit/EKRecurrenceRule.h"
#include "eventkit/EKReminder.h"
#include "reminders/BV_MyUtilities.h"

namespace {

// The clock is pinned because an offset given without a date is counted from now, and its months
// and days depend on that moment.
class BV_MyUtilitiesTest : public PinnedClockTest {
protected:
    BV_MyUtilities utilities;
};

TEST_F(BV_MyUtilitiesTest, AnyRepeatingReminderAnswersAtTheFirstOneWithARule) {
    auto plain = [] { return std::make_shared<EKReminder>(); };
    auto repeating = [] {
        auto r = std::make_shared<EKReminder>();
        r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
                                                                                      std::nullopt));
        return r;
    };
    // An empty list has no repeating reminder, so the answer is false.
    EXPECT_FALSE(utilities.checkAnyRepeatingReminders({}));
    EXPECT_FALSE(utilities.checkAnyRepeatingReminders({plain(), plain()}));
    // The rule sits on the last reminder, so an answer taken from the first one alone would fail
    // here.
    EXPECT_TRUE(utilities.checkAnyRepeatingReminders({plain(), plain(), repeating()}));
    EXPECT_TRUE(utilities.checkAnyRepeatingReminders({repeating(), plain()}));
}

TEST_F(BV_MyUtilitiesTest, SameDayTest) {
    struct Case {
        std::optional<NSDate> a, b;
        bool same;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {local(2026, 5, 5, 9, 0), std::nullopt, false},
        {std::nullopt, local(2026, 5, 5, 9, 0), false},
        {local(2026, 5, 5, 0, 1), local(2026, 5, 5, 23, 59), true},
        {local(2026, 5, 5, 23, 59), local(2026, 5, 6, 0, 0), false},
        {local(2025, 5, 5, 12, 0), local(2026, 5, 5, 12, 0), false},
    };
    // The whole date counts, not the distance: 00:01 and 23:59 are nearly a day apart yet match,
    // 23:59 and 00:00 a minute later do not, nor does the same day a year on. Two missing dates
    // match; one missing does not.
    for (const Case& c : cases) EXPECT_EQ(BV_MyUtilities::compareDatesAndDate2(c.a, c.b), c.same);
}

TEST_F(BV_MyUtilitiesTest, PriorityNamesFollowTheReminderScale) {
    EXPECT_EQ(BV_MyUtilities::getPriorityNameForPriority(0), "None");
    EXPECT_EQ(BV_MyUtilities::getPriorityNameForPriority(1), "High");
    EXPECT_EQ(BV_MyUtilities::getPriorityNameForPriority(5), "Medium");
    EXPECT_EQ(BV_MyUtilities::getPriorityNameForPriority(9), "Low");
    // Values between the named ones get no name, and are not rounded to the nearest: 4 does not
    // become Medium.
    for (NSInteger other : {2, 3, 4, 6, 10, -1}) EXPECT_EQ(BV_MyUtilities::getPriorityNameForPriority(other), std::nullopt);
}

TEST_F(BV_MyUtilitiesTest, OffsetsInCalendarParts) {
    // 5400 seconds are 3600 + 1800, so one hour and thirty minutes. Each part in the text brings
    // its own leading space, and parts that are zero are left out.
    const OffsetParts ninety = utilities.convertTimeIntervalToStringForDate(5400, std::nullopt);
    EXPECT_EQ(ninety.theString, " 1 hour(s) 30 minute(s)");
    EXPECT_EQ(ninety.hour, 1);
    EXPECT_EQ(ninety.minute, 30);
    EXPECT_FALSE(ninety.year || ninety.month || ninety.day || ninety.second);

    // The sign goes on the part itself, so an hour before reads -1 and not 1 with a separate word.
    const OffsetParts before = utilities.convertTimeIntervalToStringForDate(-3600, local(2020, 1, 1));
    EXPECT_EQ(before.theString, " -1 hour(s)");
    EXPECT_EQ(before.hour, -1);

    const OffsetParts none = utilities.convertTimeIntervalToStringForDate(0, std::nullopt);
    EXPECT_EQ(none.theString, "");
    EXPECT_FALSE(none.year || none.month || none.day || none.hour || none.minute || none.second);

    // No week part: two weeks are fourteen days.
    EXPECT_EQ(utilities.convertTimeIntervalToStringForDate(14 * 86400, std::nullopt).theString, " 14 day(s)");
}

// Thirty days from 1 February run past the month's end; from 1 March they do not.
TEST_F(BV_MyUtilitiesTest, ThirtyDaysReadByTheMonthOfNow) {
    PlatformClock::pin(local(2026, 2, 1, 12, 0));
    // Thirty days after noon on 1 February 2026 is noon on 3 March: one month reaches 1 March, as
    // February has 28 days, and two days remain.
    const OffsetParts february = utilities.convertTimeIntervalToStringForDate(30 * 86400, std::nullopt);
    EXPECT_EQ(february.theString, " 1 month(s) 2 day(s)");
    EXPECT_EQ(february.month, 1);
    EXPECT_EQ(february.day, 2);

    PlatformClock::pin(local(2026, 3, 1, 12, 0));
    // The end is 31 March, short of a full month, so the days are not folded into one.
    const OffsetParts march = utilities.convertTimeIntervalToStringForDate(30 * 86400, std::nullopt);
    // 29 March moves the clocks on: thirty days of seconds end an hour later on the wall clock.
    EXPECT_EQ(march.theString, " 30 day(s) 1 hour(s)");
    EXPECT_FALSE(march.month);
}

} // namespace
