// Repeat rules as the repeat editors build them survive the store and a new store object
// exactly, and expand as they say: week numbers, last days, set positions, days of the year,
// ends by count, by date (the whole day) and "never" (count -1), empty lists as none.
#include "EventKitTestFixture.h"
#include "eventkit/EKInternal.h"

namespace {

using Days = std::vector<EKRecurrenceDayOfWeek>;
using Numbers = std::vector<NSInteger>;

// One week number goes on all the days of the list. The default 0 stands for no number, so Monday
// alone means each Monday, while Tuesday with 2 means the second Tuesday of the month.
Days weekdays(std::initializer_list<EKWeekday> days, NSInteger weekNumber = 0) {
    Days out;
    for (EKWeekday d : days) out.push_back(EKRecurrenceDayOfWeek::dayOfWeekWeekNumber(d, weekNumber));
    return out;
}

// The four Numbers lists share one type, so the compiler cannot catch a swap: the order is days of
// the month, months, days of the year, set positions. The bare braces passed between months and
// days of the year are the weeks of the year, which these tests leave empty.
Ref<EKRecurrenceRule> rule(EKRecurrenceFrequency f, NSInteger interval, Days days, Numbers monthDays, Numbers months,
                           Numbers yearDays, Numbers positions, std::optional<EKRecurrenceEnd> end) {
    return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
        f, interval, std::move(days), std::move(monthDays), std::move(months), {}, std::move(yearDays),
        std::move(positions), end);
}

// Takes -1 as well, which the tests below pass for a series without an end.
EKRecurrenceEnd count(NSInteger n) { return EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(n); }

} // namespace

// The rule as its RRULE text and its end, for messages.
void PrintTo(const EKRecurrenceRule& r, std::ostream* os) {
    *os << r.iCalendarRuleTextWithoutEnd();
    // The date is asked for first because an end by count has none. A rule with no end at all
    // prints neither part.
    if (r.recurrenceEnd && r.recurrenceEnd->endDate())
        *os << " until " << r.recurrenceEnd->endDate()->timeIntervalSinceReferenceDate();
    else if (r.recurrenceEnd)
        *os << " count " << r.recurrenceEnd->occurrenceCount();
    *os << " in " << r.calendarIdentifier;
}

class RecurrenceRoundTripTest : public EventKitTest {
protected:
    // Saved through one store object; read back, and expanded, through a new one.
    Ref<EKEvent> saveAndReadBack(const Ref<EKRecurrenceRule>& r, NSDate start, Ref<EKEventStore>* reader) {
        // The rule object built by the test stays with this first store. The reader made further
        // down has to rebuild it from what was saved, so a value held only in these objects would
        // show up as a difference.
        auto store = EKEventStore::make();
        auto e = newEvent(store, "Series", start, 5400);
        e->setRecurrenceRules({r});
        NSError error;
        // EXPECT and not ASSERT, because gtest's ASSERT macros can only stand in a function that
        // returns void. The message carries the store's own reason.
        EXPECT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true, &error)) << error.localizedDescription;
        *reader = EKEventStore::make();
        return (*reader)->eventWithIdentifier(*e->eventIdentifier());
    }
};

// Each case is checked twice: the rule read back must equal the one built, and the starts fetched
// from its range must equal the expected list.
TEST_F(RecurrenceRoundTripTest, BuiltRulesComeBackExactlyAndExpandAsTheySay) {
    // The case using this date fetches up to January 2027, so its list ending on 2 September shows
    // that the end cut off 2 October, the next second weekday.
    const NSDate until = at(2026, 9, 30); // the start of the chosen day
    struct Case {
        const char* what;
        Ref<EKRecurrenceRule> rule;
        NSDate start;
        NSDate from, to;
        std::vector<std::string> expected; // the first starts of the range
    };
    // Set positions pick from the days the other lists leave. August 2026 begins on a Saturday, so
    // the weekdays among days 1 to 4 are the 3rd and the 4th, and position 2 gives the 4th. Days 1
    // to 6 of March hold at least four weekdays, and -306 to -301 name the same six days counted
    // from the year's end, where a leap day does not move them.
    const Case cases[] = {
        {"second Tuesday, after 5", rule(EKRecurrenceFrequencyMonthly, 1, weekdays({EKTuesday}, 2), {}, {}, {}, {}, count(5)),
         at(2026, 4, 14, 10), at(2026, 4, 1), at(2027, 4, 1),
         {"2026-04-14 10:00", "2026-05-12 10:00", "2026-06-09 10:00", "2026-07-14 10:00", "2026-08-11 10:00"}},
        {"last day, never", rule(EKRecurrenceFrequencyMonthly, 1, {}, {-1}, {}, {}, {}, count(-1)),
         at(2028, 1, 31, 10), at(2028, 1, 1), at(2028, 4, 1),
         {"2028-01-31 10:00", "2028-02-29 10:00", "2028-03-31 10:00"}},
        {"second weekday, on a date",
         rule(EKRecurrenceFrequencyMonthly, 1, weekdays({EKMonday, EKTuesday, EKWednesday, EKThursday, EKFriday}),
              {1, 2, 3, 4}, {}, {}, {2}, EKRecurrenceEnd::recurrenceEndWithEndDate(until)),
         at(2026, 5, 4, 10), at(2026, 5, 1), at(2027, 1, 1),
         {"2026-05-04 10:00", "2026-06-02 10:00", "2026-07-02 10:00", "2026-08-04 10:00", "2026-09-02 10:00"}},
        {"last weekend day, interval 2",
         rule(EKRecurrenceFrequencyMonthly, 2, weekdays({EKSunday, EKSaturday}), {}, {}, {}, {-1}, count(-1)),
         at(2026, 5, 31, 10), at(2026, 5, 1), at(2026, 10, 1),
         {"2026-05-31 10:00", "2026-07-26 10:00", "2026-09-27 10:00"}},
        {"fourth weekday of March, yearly",
         rule(EKRecurrenceFrequencyYearly, 1, weekdays({EKMonday, EKTuesday, EKWednesday, EKThursday, EKFriday}),
              {1, 2, 3, 4, 5, 6}, {3}, {-306, -305, -304, -303, -302, -301}, {4}, count(-1)),
         at(2025, 3, 6, 10), at(2025, 1, 1), at(2029, 1, 1),
         {"2025-03-06 10:00", "2026-03-05 10:00", "2027-03-04 10:00", "2028-03-06 10:00"}},
        {"weekly Monday and Thursday, every 2 weeks, after 5",
         rule(EKRecurrenceFrequencyWeekly, 2, weekdays({EKMonday, EKThursday}), {}, {}, {}, {}, count(5)),
         at(2026, 4, 20, 10), at(2026, 4, 1), at(2026, 7, 1),
         {"2026-04-20 10:00", "2026-04-23 10:00", "2026-05-04 10:00", "2026-05-07 10:00", "2026-05-18 10:00"}},
    };
    for (const Case& c : cases) {
        Ref<EKEventStore> reader;
        Ref<EKEvent> back = saveAndReadBack(c.rule, c.start, &reader);
        ASSERT_NE(back, nullptr) << c.what;
        ASSERT_EQ(back->recurrenceRules().size(), 1u) << c.what;
        // The calendar identifier is taken over from the rule read back, so the comparison below
        // covers the other fields and does not depend on which identifier the built rule carries.
        EKRecurrenceRule expected = *c.rule;
        expected.calendarIdentifier = back->recurrenceRules()[0]->calendarIdentifier;
        EXPECT_EQ(*back->recurrenceRules()[0], expected) << c.what;
        // The cases leave their series in the store, so a fetch can also return occurrences of
        // earlier ones. Comparing identifiers keeps just this series.
        std::vector<Ref<EKEvent>> ofSeries;
        for (const Ref<EKEvent>& e : fetch(reader, c.from, c.to))
            if (e->eventIdentifier() == back->eventIdentifier()) ofSeries.push_back(e);
        std::vector<std::string> got = starts(ofSeries);
        // The lists are compared whole: an occurrence too many inside the range fails as surely as
        // a missing one.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// The fetch lies twenty years after the start. Its range runs from 1 May up to, but not including,
// 4 May 2046, so a daily series gives exactly three occurrences.
TEST_F(RecurrenceRoundTripTest, NeverIsCountMinusOneAndExpandsWithoutEnd) {
    Ref<EKEventStore> reader;
    Ref<EKEvent> back = saveAndReadBack(rule(EKRecurrenceFrequencyDaily, 1, {}, {}, {}, {}, {}, count(-1)),
                                        at(2026, 5, 1, 10), &reader);
    // A series without an end still has an end object. It is told from the others by its count of
    // -1 and its lack of a date.
    ASSERT_TRUE(back->recurrenceRules()[0]->recurrenceEnd);
    EXPECT_EQ(back->recurrenceRules()[0]->recurrenceEnd->occurrenceCount(), -1);
    EXPECT_FALSE(back->recurrenceRules()[0]->recurrenceEnd->endDate());
    EXPECT_EQ(fetch(reader, at(2046, 5, 1), at(2046, 5, 4)).size(), 3u);
}

// The end is midnight at the start of 12 May, yet the occurrence at 10:00 that day lies after it
// and is still expected. The date itself must come back as that midnight, not moved to the end of
// the day.
TEST_F(RecurrenceRoundTripTest, AnEndDateCountsItsWholeDayAndReadsBackAsGiven) {
    const NSDate endDay = at(2026, 5, 12);
    Ref<EKEventStore> reader;
    Ref<EKEvent> back = saveAndReadBack(
        rule(EKRecurrenceFrequencyDaily, 1, {}, {}, {}, {}, {}, EKRecurrenceEnd::recurrenceEndWithEndDate(endDay)),
        at(2026, 5, 10, 10), &reader);
    EXPECT_EQ(back->recurrenceRules()[0]->recurrenceEnd->endDate(), endDay);
    EXPECT_EQ(starts(fetch(reader, at(2026, 5, 1), at(2026, 6, 1))),
              (std::vector<std::string>{"2026-05-10 10:00", "2026-05-11 10:00", "2026-05-12 10:00"}));
}

// The end, 1 April, lies before the start on Monday 20 April. A fetch of the whole year must still
// give that one start, so the event does not vanish from its calendar.
TEST_F(RecurrenceRoundTripTest, AnEndBeforeTheStartKeepsTheFirstOccurrence) {
    Ref<EKEventStore> reader;
    Ref<EKEvent> back = saveAndReadBack(
        rule(EKRecurrenceFrequencyWeekly, 1, weekdays({EKMonday}), {}, {}, {}, {},
             EKRecurrenceEnd::recurrenceEndWithEndDate(at(2026, 4, 1))),
        at(2026, 4, 20, 10), &reader);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(starts(fetch(reader, at(2026, 1, 1), at(2027, 1, 1))), (std::vector<std::string>{"2026-04-20 10:00"}));
}

TEST_F(RecurrenceRoundTripTest, EmptyListsMeanNone) {
    // Empty lists next to filled ones change neither the stored rule nor its expansion.
    auto withEmpty = rule(EKRecurrenceFrequencyMonthly, 1, {}, {15}, {}, {}, {}, count(3));
    Ref<EKEventStore> reader;
    Ref<EKEvent> back = saveAndReadBack(withEmpty, at(2026, 5, 15, 10), &reader);
    const EKRecurrenceRule& r = *back->recurrenceRules()[0];
    EXPECT_TRUE(r.daysOfTheWeek.empty() && r.monthsOfTheYear.empty() && r.daysOfTheYear.empty() && r.setPositions.empty());
    // The text leaves out the empty lists and the interval of 1. The count of 3 is missing because
    // this text is the one without the end.
    EXPECT_EQ(r.iCalendarRuleTextWithoutEnd(), "FREQ=MONTHLY;BYMONTHDAY=15");
    EXPECT_EQ(starts(fetch(reader, at(2026, 5, 1), at(2027, 1, 1))),
              (std::vector<std::string>{"2026-05-15 10:00", "2026-06-15 10:00", "2026-07-15 10:00"}));
}

// A stored rule reads the same however often and in whatever turn it is read: among more texts
// than a reader keeps, rules that fail (not a rule, more often than daily) fail again with the
// same reason, and a rule naming its calendar system reads as before.
TEST_F(RecurrenceRoundTripTest, StoredRulesReadAlikeEachTimeAndInAnyTurn) {
    std::vector<std::string> texts = {"FREQ=SOMETIMES", "FREQ=HOURLY;INTERVAL=3", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2",
                                      "FREQ=WEEKLY;BYDAY=TU,MO;WKST=SU", "FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=4"};
    // The interval and the count both change with k, so no two of these texts are alike and a
    // mix-up between them shows. Text k lands at index 4 + k, after the five above.
    for (int k = 1; k <= 20; ++k) texts.push_back("FREQ=DAILY;INTERVAL=" + std::to_string(k) + ";COUNT=" + std::to_string(30 - k));
    // Flattens a reading into one string, so that a single comparison covers success, the reason
    // for a failure and the fields of the rule. A rule without an end shows as count 0.
    const auto read = [](const std::string& text) {
        std::string why;
        const Ref<EKRecurrenceRule> r = EKRuleFromStoredText(text, "Europe/Berlin", &why);
        if (!r) return "none: " + why;
        return r->iCalendarRuleTextWithoutEnd() + " every " + std::to_string(r->interval) + " count " +
               std::to_string(r->recurrenceEnd ? r->recurrenceEnd->occurrenceCount() : 0) + " first day " +
               std::to_string(r->firstDayOfTheWeek) + " days " + std::to_string(r->daysOfTheWeek.size());
    };
    std::vector<std::string> first;
    for (const auto& text : texts) first.push_back(read(text));
    EXPECT_EQ(first[0], "none: not a repeat rule: FREQ=SOMETIMES");
    EXPECT_EQ(first[1], "none: repeats more often than daily: FREQ=HOURLY;INTERVAL=3");
    // The part before " every " is the rule text; cutting it off leaves the fields to compare.
    // First day 0 is what a rule without WKST gives.
    EXPECT_EQ(first[4].substr(first[4].find(" every ")), " every 1 count 4 first day 0 days 0");
    for (int k = 1; k <= 20; ++k) {
        const std::string& daily = first[4 + (size_t)k];
        EXPECT_EQ(daily.substr(daily.find(" every ")), " every " + std::to_string(k) + " count " + std::to_string(30 - k) +
                                                         " first day 0 days 0");
    }
    // Round 1 goes backwards. Rounds 0 and 2 step by 7 through the 25 texts, and as 7 and 25 share
    // no factor each text is still read once a round: round 0 goes 0, 7, 14, 21, 3 and so on.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < texts.size(); ++i) {
            const size_t k = round == 1 ? texts.size() - 1 - i : (i * 7 + (size_t)round) % texts.size();
            EXPECT_EQ(read(texts[k]), first[k]) << texts[k] << " in round " << round;
        }
}
