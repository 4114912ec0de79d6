// The next start of a new recurrence rule, repeating events and weekday positions. Every next
// start is also checked against libical's own expansion of the rule: it must be the first
// occurrence libical yields from the given start.
#include <gtest/gtest.h>
#include <libical/ical.h>
#include "Classes/MyUtilities.h"
#include "eventkit/EKEvent.h"
#include "eventkit/EKRecurrenceRule.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"

namespace {

using Day = EKRecurrenceDayOfWeek;

// Describes recurrence rules in a compact form and compares the computed next start with a date
// written by hand and with the first occurrence libical finds. One Rule value is turned both into
// an EKRecurrenceRule for the code under test and into RRULE text for libical, so the two
// conversions have to stay in step. The fixture pins the time zone and locale, because the local
// dates and the first day of the week depend on them. Rules without any occurrence, and the
// smaller helpers for lists, ordinals, month days and repeating events, are checked directly,
// without libical.
Day every(EKWeekday d) { return Day::dayOfWeek(d); }
// A positive n counts from the front of the period and a negative one from its end, so -1 is the
// last such weekday.
Day nth(EKWeekday d, NSInteger n) { return Day::dayOfWeekWeekNumber(d, n); }

// The tables fill this by position, so the order of the fields matters: in {monthly, 1, {}, {15},
// {6, 3, 3}} the 15 is a day of the month and the last list holds months. A new field belongs at
// the end, or existing rows change their meaning.
struct Rule {
    EKRecurrenceFrequency frequency;
    NSInteger interval = 1;
    std::vector<Day> days = {};
    // Negative days of the month and negative set positions count back from the end.
    std::vector<NSInteger> monthDays = {}, months = {}, setPositions = {}, yearDays = {};
    // 0 means not set; weeks then begin with the calendar's first day.
    NSInteger firstDayOfTheWeek = 0;

    EKRecurrenceRule make() const {
        // The initializer takes the days of the year before the set positions, the reverse of the
        // field order above. Weeks of the year are passed empty, since Rule has no field for them.
        Ref<EKRecurrenceRule> r = EKRecurrenceRule::
            initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                frequency, interval, days, monthDays, months, {}, yearDays, setPositions,
                std::nullopt);
        // Set afterwards, as the initializer has no parameter for it.
        r->firstDayOfTheWeek = firstDayOfTheWeek;
        return *r;
    }
    // The rule as an RRULE value for libical, weeks beginning with `weekStart`.
    std::string rrule(NSInteger weekStart) const {
        // Indexed by the frequency's own value, so the order must be that of the enum. A value
        // outside these four must not get here; the test that uses one does not call this method.
        static const char* freq[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
        // Weekdays count from 1 for Sunday, hence the unused first entry.
        static const char* wd[] = {"", "SU", "MO", "TU", "WE", "TH", "FR", "SA"};
        auto list = [](const std::vector<NSInteger>& v) {
            std::string s;
            for (NSInteger x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
            return s;
        };
        std::string s = std::string("FREQ=") + freq[frequency] + ";INTERVAL=" + std::to_string(interval);
        if (!days.empty()) {
            s += ";BYDAY=";
            // A weekday with an ordinal gets it as a prefix: the second Tuesday is "2TU", the last
            // Friday "-1FR", and a plain Monday, whose week number is 0, just "MO".
            for (size_t i = 0; i < days.size(); ++i)
                s += (i ? "," : "") + (days[i].weekNumber() ? std::to_string(days[i].weekNumber()) : "") +
                     wd[days[i].dayOfTheWeek()];
        }
        if (!monthDays.empty()) s += ";BYMONTHDAY=" + list(monthDays);
        if (!months.empty()) s += ";BYMONTH=" + list(months);
        if (!yearDays.empty()) s += ";BYYEARDAY=" + list(yearDays);
        if (!setPositions.empty()) s += ";BYSETPOS=" + list(setPositions);
        // The rule's own first day wins over the calendar's. It changes results for weekly rules
        // with an interval above 1, because it decides which days share a week.
        return s + ";WKST=" + wd[firstDayOfTheWeek ? firstDayOfTheWeek : weekStart];
    }
};

class RecurrenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        // Local dates are built and printed in this zone, so a fixed one keeps the results the
        // same on every machine.
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setLocaleIdentifier("en_US"); // weeks begin on Sunday
    }
    void TearDown() override { Device::useTemporaryFolder(); }

    // The default time is 9:30:00, with no seconds to drop. The parts must form a date the
    // calendar can build, because the result is dereferenced without a check.
    static NSDate local(int y, int mo, int d, int h = 9, int mi = 30, int s = 0) {
        NSDateComponents c;
        c.year = y;
        c.month = mo;
        c.day = d;
        c.hour = h;
        c.minute = mi;
        c.second = s;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    static std::string text(NSDate d) {
        NSDateFormatter f;
        // The fixed locale keeps digits and format independent of the locale a test sets. The
        // output, like 20261218T093000, has the same form as libical's text, so the two can be
        // compared as strings.
        f.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
        f.setDateFormat("yyyyMMdd'T'HHmmss");
        return f.stringFromDate(d);
    }
    // libical's first occurrence of the rule from the start (seconds dropped), as local text.
    static std::string libicalFirst(const Rule& rule, NSDate start) {
        const NSInteger weekStart = NSInteger(NSCalendar::currentCalendar()->firstWeekday());
        const std::string rrule = rule.rrule(weekStart);
        struct icalrecurrencetype recur = icalrecurrencetype_from_string(rrule.c_str());
        // libical reports a rule it could not read through this frequency, so a mistake in rrule()
        // shows up here and not as a wrong date.
        EXPECT_NE(recur.freq, ICAL_NO_RECURRENCE) << rrule;
        std::string dtstart = text(start);
        // In yyyyMMdd'T'HHmmss the date takes positions 0 to 7, the T is 8, hours are 9 and 10,
        // minutes 11 and 12, so the seconds start at 13.
        dtstart.replace(13, 2, "00");
        // The text has no zone mark, so libical works on plain wall-clock time, as the compared
        // text does.
        icalrecur_iterator* it = icalrecur_iterator_new(recur, icaltime_from_string(dtstart.c_str()));
        // Failures come back as words in place of a date, so the comparison in check() fails with
        // a readable reason.
        if (!it) return "no iterator for " + rrule;
        struct icaltimetype first = icalrecur_iterator_next(it);
        // The iterator belongs to the caller. `first` is a plain value and stays valid after it is
        // freed.
        icalrecur_iterator_free(it);
        if (icaltime_is_null_time(first)) return "no occurrence of " + rrule;
        return icaltime_as_ical_string(first);
    }

    struct Case {
        const char* what;
        Rule rule;
        NSDate start;
        NSDate expected;
    };
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // The result is compared twice: with the date in the table, and with libical, which
            // guards against a table entry that is itself mistaken.
            const NSDate got = utilities.getNextStartDateForRecurrenceRuleForDate(c.rule.make(), c.start);
            EXPECT_EQ(text(got), text(c.expected)) << c.what;
            EXPECT_EQ(text(got), libicalFirst(c.rule, c.start)) << c.what << ": " << c.rule.rrule(1);
        }
    }
    MyUtilities utilities;
};

TEST_F(RecurrenceTest, Daily) {
    // The start counts as an occurrence when it fits the rule, so an interval of 3 does not push
    // it three days on. Only the seconds are cut: 7:15:42 becomes 7:15:00.
    check({
        {"the start's own day", {EKRecurrenceFrequencyDaily}, local(2026, 12, 18), local(2026, 12, 18)},
        {"seconds dropped", {EKRecurrenceFrequencyDaily, 3}, local(2026, 3, 1, 7, 15, 42),
         local(2026, 3, 1, 7, 15, 0)},
    });
}

TEST_F(RecurrenceTest, Weekly) {
    const Rule monThu{EKRecurrenceFrequencyWeekly, 1, {every(EKMonday), every(EKThursday)}};
    const Rule everyOtherMonday{EKRecurrenceFrequencyWeekly, 2, {every(EKMonday)}};
    // The interval counts whole weeks from the week of the start. For every third Sunday from
    // Wednesday 16 December 2026 that week began on the 13th, so its Sunday is past; three weeks
    // on begins on 3 January 2027. A matching day still ahead in the start's own week is taken
    // first.
    check({
        {"Wednesday: the Thursday of the week", monThu, local(2026, 12, 16), local(2026, 12, 17)},
        {"Friday: the Monday of the next week", monThu, local(2026, 12, 18), local(2026, 12, 21)},
        {"Thursday itself", monThu, local(2026, 12, 17), local(2026, 12, 17)},
        // 2022 has 53 weeks: from the Friday of week 52, two weeks on is week 1 of 2023.
        {"week 52 of a 53-week year", everyOtherMonday, local(2022, 12, 23), local(2023, 1, 2)},
        // 2021 has 52 weeks: two weeks on is week 2 of 2022, not week 1.
        {"week 52 of a 52-week year", everyOtherMonday, local(2021, 12, 24), local(2022, 1, 3)},
        // A late-December day in the next year's first week stays in its own week.
        {"late December", {EKRecurrenceFrequencyWeekly, 1, {every(EKThursday), every(EKSaturday)}},
         local(2021, 12, 30), local(2021, 12, 30)},
        {"late December, next day", {EKRecurrenceFrequencyWeekly, 1, {every(EKFriday)}},
         local(2025, 12, 30), local(2026, 1, 2)},
        {"every third week on Sunday", {EKRecurrenceFrequencyWeekly, 3, {every(EKSunday)}},
         local(2026, 12, 16), local(2027, 1, 3)},
        {"no weekday: the start's", {EKRecurrenceFrequencyWeekly, 2}, local(2026, 12, 16),
         local(2026, 12, 16)},
    });
}

TEST_F(RecurrenceTest, WeeklyWeeksBeginWithTheRulesOrTheCalendarsFirstDay) {
    // Replaces the locale from SetUp for this test only, as SetUp sets it again before the next
    // one.
    Device::current().setLocaleIdentifier("de_DE"); // weeks begin on Monday
    const Rule sundayMonday{EKRecurrenceFrequencyWeekly, 2, {every(EKMonday), every(EKSunday)}};
    Rule fromSunday = sundayMonday;
    // The same rule with its own first day, which must win over the calendar's Monday.
    fromSunday.firstDayOfTheWeek = EKSunday;
    // 19 December 2026 is a Saturday. With weeks from Monday its week runs from the 14th to the
    // 20th, so Sunday the 20th is still in it. With weeks from Sunday it ends on the 19th, and two
    // weeks on begins with Sunday the 27th. Weekdays therefore have to be ordered from the first
    // day of the week in use, not by their numbers.
    check({
        {"Saturday: the Sunday after is in the same week", sundayMonday, local(2026, 12, 19),
         local(2026, 12, 20)},
        {"weeks from Sunday: two weeks on", fromSunday, local(2026, 12, 19), local(2026, 12, 27)},
        {"Wednesday before Sunday", {EKRecurrenceFrequencyWeekly, 2, {every(EKWednesday), every(EKSunday)}},
         local(2026, 12, 17), local(2026, 12, 20)},
    });
}

TEST_F(RecurrenceTest, MonthlyByMonthDay) {
    const Rule day15{EKRecurrenceFrequencyMonthly, 1, {}, {15}};
    // Months that lack the day are passed over but still count for the interval: day 31 every
    // other month from 1 February 2026 tries February, April and June and lands on 31 August.
    // Negative days are turned into real ones before the earliest is chosen. In April -2 is the
    // 29th, so {-2, 5} from the 6th gives the 29th, while from the 5th it gives the 5th.
    check({
        {"day 15 from the 20th of March", day15, local(2026, 3, 20), local(2026, 4, 15)},
        {"day 15 from the 10th of March", day15, local(2026, 3, 10), local(2026, 3, 15)},
        {"day 15 from 20 December", day15, local(2026, 12, 20), local(2027, 1, 15)},
        {"day -1 from the 20th of a 30-day month", {EKRecurrenceFrequencyMonthly, 1, {}, {-1}},
         local(2026, 4, 20), local(2026, 4, 30)},
        {"day -2 is the month's last but one", {EKRecurrenceFrequencyMonthly, 1, {}, {-2}},
         local(2026, 4, 5), local(2026, 4, 29)},
        {"negative days resolved before ordering", {EKRecurrenceFrequencyMonthly, 1, {}, {-2, 5}},
         local(2026, 4, 6), local(2026, 4, 29)},
        {"... and the start's own day", {EKRecurrenceFrequencyMonthly, 1, {}, {-2, 5}},
         local(2026, 4, 5), local(2026, 4, 5)},
        {"day 31 skips 30-day months", {EKRecurrenceFrequencyMonthly, 1, {}, {31}},
         local(2026, 4, 5), local(2026, 5, 31)},
        {"day 30 skips February", {EKRecurrenceFrequencyMonthly, 1, {}, {30}}, local(2026, 2, 10),
         local(2026, 3, 30)},
        {"day 31 every other month", {EKRecurrenceFrequencyMonthly, 2, {}, {31}}, local(2026, 1, 31, 10),
         local(2026, 1, 31, 10)},
        {"day 31 every other month, later", {EKRecurrenceFrequencyMonthly, 2, {}, {31}},
         local(2026, 2, 1), local(2026, 8, 31)},
        {"every other month over the year's end", {EKRecurrenceFrequencyMonthly, 2, {}, {10}},
         local(2026, 11, 20), local(2027, 1, 10)},
        {"every twelve months from December", {EKRecurrenceFrequencyMonthly, 12, {}, {10}},
         local(2026, 12, 20), local(2027, 12, 10)},
        {"listed months, unsorted and repeated", {EKRecurrenceFrequencyMonthly, 1, {}, {15}, {6, 3, 3}},
         local(2026, 4, 20), local(2026, 6, 15)},
        {"no days and no weekdays: the start's day", {EKRecurrenceFrequencyMonthly}, local(2026, 3, 20),
         local(2026, 3, 20)},
    });
}

// An ordinal on a weekday counts that weekday alone, while a set position counts through the
// merged dates of every listed weekday in the month.
TEST_F(RecurrenceTest, MonthlyByWeekday) {
    // April 2026 has Mondays on 6, 13, 20 and 27 and Tuesdays on 7, 14, 21 and 28. The merged list
    // begins 6, 7, 13, so position 3 is the 13th. From the 14th it is past, and May's 4, 5, 11
    // gives the 11th. When a weekday and a day of the month are both given, both must hold, so
    // Friday the 13th is first met in November 2026.
    check({
        // December 2026 begins on a Tuesday: its second Tuesday is the 8th.
        {"second Tuesday, from the day after", {EKRecurrenceFrequencyMonthly, 1, {nth(EKTuesday, 2)}},
         local(2026, 12, 9, 10, 30), local(2027, 1, 12, 10, 30)},
        {"second Tuesday, from the day itself", {EKRecurrenceFrequencyMonthly, 1, {nth(EKTuesday, 2)}},
         local(2026, 12, 8), local(2026, 12, 8)},
        {"second Tuesday every third month", {EKRecurrenceFrequencyMonthly, 3, {nth(EKTuesday, 2)}},
         local(2026, 12, 9), local(2027, 3, 9)},
        {"last Friday", {EKRecurrenceFrequencyMonthly, 1, {nth(EKFriday, -1)}}, local(2026, 12, 1),
         local(2026, 12, 25)},
        {"fifth Monday: months without one are skipped", {EKRecurrenceFrequencyMonthly, 1, {nth(EKMonday, 5)}},
         local(2026, 4, 1), local(2026, 6, 29)},
        {"two weekdays with their own ordinals", {EKRecurrenceFrequencyMonthly, 1,
                                                  {nth(EKWednesday, 3), nth(EKMonday, 1)}},
         local(2026, 4, 8), local(2026, 4, 15)},
        {"every Monday and Wednesday", {EKRecurrenceFrequencyMonthly, 1, {every(EKMonday), every(EKWednesday)}},
         local(2026, 4, 2), local(2026, 4, 6)},
        {"third of Mondays and Tuesdays", {EKRecurrenceFrequencyMonthly, 1,
                                           {every(EKMonday), every(EKTuesday)}, {}, {}, {3}},
         local(2026, 4, 5), local(2026, 4, 13)},
        {"... after it: the next month's", {EKRecurrenceFrequencyMonthly, 1,
                                            {every(EKMonday), every(EKTuesday)}, {}, {}, {3}},
         local(2026, 4, 14), local(2026, 5, 11)},
        {"third Monday by set position", {EKRecurrenceFrequencyMonthly, 1, {every(EKMonday)}, {}, {}, {3}},
         local(2026, 4, 1), local(2026, 4, 20)},
        {"last working day", {EKRecurrenceFrequencyMonthly, 1,
                              {every(EKMonday), every(EKTuesday), every(EKWednesday),
                               every(EKThursday), every(EKFriday)}, {}, {}, {-1}},
         local(2026, 12, 1), local(2026, 12, 31)},
        {"last but one working day", {EKRecurrenceFrequencyMonthly, 1,
                                      {every(EKMonday), every(EKTuesday), every(EKWednesday),
                                       every(EKThursday), every(EKFriday)}, {}, {}, {-2}},
         local(2026, 12, 1), local(2026, 12, 30)},
        {"third working day", {EKRecurrenceFrequencyMonthly, 1,
                               {every(EKMonday), every(EKTuesday), every(EKWednesday),
                                every(EKThursday), every(EKFriday)}, {}, {}, {3}},
         local(2026, 12, 4), local(2027, 1, 5)},
        {"Friday the 13th", {EKRecurrenceFrequencyMonthly, 1, {every(EKFriday)}, {13}},
         local(2026, 4, 1), local(2026, 11, 13)},
    });
}

TEST_F(RecurrenceTest, Yearly) {
    // Without months an ordinal counts through the whole year: the first Monday of 2026 is 5
    // January, and 19 weeks later the 20th is 18 May. With months listed it counts inside the
    // month. Day 100 is 10 April, as January to March have 90 days. For 29 February every other
    // year from March 2024, 2026 has no such day, so the answer is in 2028.
    check({
        {"plain: the start itself", {EKRecurrenceFrequencyYearly}, local(2024, 2, 29), local(2024, 2, 29)},
        {"second Tuesday of March", {EKRecurrenceFrequencyYearly, 1, {nth(EKTuesday, 2)}, {}, {3}},
         local(2026, 4, 1), local(2027, 3, 9)},
        {"listed months, the start's day", {EKRecurrenceFrequencyYearly, 1, {}, {}, {6, 1}},
         local(2026, 3, 10), local(2026, 6, 10)},
        {"29 February every other year", {EKRecurrenceFrequencyYearly, 2, {}, {29}, {2}},
         local(2024, 3, 1), local(2028, 2, 29)},
        {"day 100 of the year", {EKRecurrenceFrequencyYearly, 1, {}, {}, {}, {}, {100}},
         local(2026, 1, 1), local(2026, 4, 10)},
        {"last Sunday of the year", {EKRecurrenceFrequencyYearly, 1, {nth(EKSunday, -1)}},
         local(2026, 1, 1), local(2026, 12, 27)},
        {"20th Monday of the year", {EKRecurrenceFrequencyYearly, 1, {nth(EKMonday, 20)}},
         local(2026, 1, 1), local(2026, 5, 18)},
    });
}

TEST_F(RecurrenceTest, UndecidableRulesGiveTheStart) {
    // Built directly because Rule cannot hold weeks of the year.
    Ref<EKRecurrenceRule> byWeek = EKRecurrenceRule::
        initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
            EKRecurrenceFrequencyYearly, 1, {}, {}, {}, {20}, {}, {}, std::nullopt);
    // The start is returned, but its seconds are still dropped: 8:05:09 becomes 8:05:00.
    EXPECT_EQ(text(utilities.getNextStartDateForRecurrenceRuleForDate(*byWeek, local(2026, 1, 1, 8, 5, 9))),
              "20260101T080500");
    // A day no month has.
    const NSDate start = local(2026, 1, 1);
    EXPECT_EQ(utilities.getNextStartDateForRecurrenceRuleForDate(
                  Rule{EKRecurrenceFrequencyMonthly, 1, {}, {30}, {2}}.make(), start),
              start);
    // A month has at most five Mondays, so a sixth position matches nothing. The search has to
    // give up at some point and hand back the start.
    EXPECT_EQ(utilities.getNextStartDateForRecurrenceRuleForDate(
                  Rule{EKRecurrenceFrequencyMonthly, 1, {every(EKMonday)}, {}, {}, {6}}.make(), start),
              start);
    // 7 is none of the four frequencies; such a rule gives the start as well.
    EXPECT_EQ(utilities.getNextStartDateForRecurrenceRuleForDate(
                  Rule{EKRecurrenceFrequency(7)}.make(), start),
              start);
}

TEST_F(RecurrenceTest, NextItem) {
    struct Case {
        std::vector<NSInteger> list;
        NSInteger item, next;
    };
    // Takes the first entry not below the item and wraps to the front when there is none: in {2,
    // 5, 9} item 6 gives 9 and item 10 gives 2. The lists are in ascending order. An empty list
    // gives the item back.
    const Case cases[] = {
        {{2, 5, 9}, 5, 5}, {{2, 5, 9}, 6, 9}, {{2, 5, 9}, 10, 2}, {{2, 5, 9}, 1, 2},
        {{2, 5, 9}, 9, 9}, {{7}, 3, 7}, {{}, 4, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(utilities.findNextItemFromArrayItem(c.list, c.item), c.next) << c.item;
}

TEST_F(RecurrenceTest, WeekOrdinal) {
    struct Case {
        NSDate date;
        NSInteger ordinal;
    };
    // The last weekday of its kind in a month is -1, whether it is the fourth or the fifth. A week
    // after 27 April is already May, so that day is -1; a week after 22 June is still June, so
    // that one stays 4. The time of day plays no part.
    const Case cases[] = {
        {local(2026, 4, 6), 1},   {local(2026, 4, 13), 2}, {local(2026, 4, 20), 3},
        {local(2026, 4, 27), -1}, // the fourth and last Monday of April 2026
        {local(2026, 6, 22), 4},  // June 2026 has five Mondays
        {local(2026, 6, 29), -1}, {local(2026, 2, 28), -1}, {local(2026, 12, 31, 23, 59), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(utilities.getWeekOrdinalNumber(c.date), c.ordinal) << text(c.date);
}

TEST_F(RecurrenceTest, RepeatingEvents) {
    // With `rule` false the event gets no recurrence rule and `end` is ignored.
    auto eventWith = [](std::optional<EKRecurrenceEnd> end, bool rule = true) {
        auto e = std::make_shared<EKEvent>();
        if (rule)
            e->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                EKRecurrenceFrequencyWeekly, 1, end));
        return e;
    };
    const auto plain = eventWith(std::nullopt, false);
    const auto endless = eventWith(std::nullopt);
    const auto tenTimes = eventWith(EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(10));
    const auto never = eventWith(EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(-1));
    // 4294967295 is -1 seen as an unsigned 32-bit number, and it must be treated like the -1 of
    // `never`.
    const auto allOnes = eventWith(EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(4294967295L));
    const auto byDate = eventWith(EKRecurrenceEnd::recurrenceEndWithEndDate(local(2027, 1, 1)));

    // True as soon as one event has a rule, whatever its end; an empty list gives false.
    EXPECT_FALSE(utilities.checkAnyRepeatingEvents({}));
    EXPECT_FALSE(utilities.checkAnyRepeatingEvents({plain, plain}));
    EXPECT_TRUE(utilities.checkAnyRepeatingEvents({plain, tenTimes}));
    EXPECT_TRUE(utilities.checkAnyRepeatingEvents({endless}));

    // A narrower question than the one before: an end by date counts, and so does an occurrence
    // count of -1 in either form. A rule without an end, or with an ordinary count such as 10,
    // does not.
    EXPECT_FALSE(utilities.checkRepeatingEvents({}));
    EXPECT_FALSE(utilities.checkRepeatingEvents({plain, endless, tenTimes}));
    EXPECT_TRUE(utilities.checkRepeatingEvents({plain, byDate}));
    EXPECT_TRUE(utilities.checkRepeatingEvents({never}));
    EXPECT_TRUE(utilities.checkRepeatingEvents({allOnes}));
}

TEST_F(RecurrenceTest, MonthDayAdjustment) {
    // Both ends are included, so days(2, 7) has six entries.
    auto days = [](int from, int to) {
        std::set<NSInteger> s;
        for (int d = from; d <= to; ++d) s.insert(d);
        return s;
    };
    // The lists repeat Monday because the expected results depend on how many weekdays are chosen,
    // not on which ones.
    const std::vector<Day> seven(7, every(EKMonday)), two(2, every(EKMonday)), five(5, every(EKMonday)),
        three(3, every(EKMonday));
    struct Case {
        std::set<NSInteger> before;
        // Points at one of the lists above, which outlive the table.
        const std::vector<Day>* weekdays;
        NSInteger ordinal;
        std::set<NSInteger> after;
    };
    // For two weekdays and ordinal 1 the days 1 to 6 are flipped: 1, 2 and 3 were set and go, 4, 5
    // and 6 come in, and 20 lies outside and stays.
    std::set<NSInteger> toggled = {4, 5, 6, 20};
    // With two weekdays, ordinals 2, 3, 4 and -1 replace the old set by a range, so {1, 30} with 4
    // becomes 9 to 14. With five weekdays, days at the start of the month are added and the 20 is
    // kept, but -1 changes nothing. The list of three leaves the set alone.
    const Case cases[] = {
        {{10}, &seven, 3, {3, 10}},
        {{1, 2, 3, 20}, &two, 1, toggled},
        {days(1, 31), &two, 2, days(2, 7)},
        {{}, &two, 3, days(8, 13)},
        {{1, 30}, &two, 4, days(9, 14)},
        {{5, 25}, &two, -1, days(23, 31)},
        {{20}, &five, 2, {1, 2, 3, 4, 20}},
        {{20}, &five, 4, {1, 2, 3, 4, 5, 6, 20}},
        {{20}, &five, -1, {20}},
        {{20}, &three, 2, {20}},
    };
    for (const Case& c : cases) {
        // The call changes the set it is given, so it works on a copy of the table's entry.
        std::set<NSInteger> s = c.before;
        utilities.justifyDaysOfTheMonthForDaysOfWeekAndWeekOrdinal(s, *c.weekdays, c.ordinal);
        EXPECT_EQ(s, c.after) << c.weekdays->size() << " " << c.ordinal;
    }
}

TEST_F(RecurrenceTest, NthWeekdayOfAMonth) {
    const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
    auto day = [&](NSInteger n, NSInteger weekday, NSInteger y, NSInteger m) {
        std::optional<NSDate> d = utilities.getNthWeekdayForYearAndMonthBasedOn(n, weekday, y, m, *calendar);
        // A missing date is printed as "none", so it fails the comparison without being
        // dereferenced.
        return d ? text(*d) : std::string("none");
    };
    // Results are at midnight. December 2026 begins on a Tuesday, so the second Tuesday is 1 + 7 =
    // 8.
    EXPECT_EQ(day(2, EKTuesday, 2026, 12), "20261208T000000");
    EXPECT_EQ(day(1, EKSunday, 2026, 3), "20260301T000000");
    // -1 counts from the end: the Fridays are 4, 11, 18 and 25, so the last is the 25th.
    EXPECT_EQ(day(-1, EKFriday, 2026, 12), "20261225T000000");
    EXPECT_EQ(day(4, EKMonday, 2026, 4), "20260427T000000");
}

} // namespace
