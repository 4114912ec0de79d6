// The repeat rule model: rules read into the editable state and built back, the shapes the
// "On the" choices take, ends, rules from elsewhere, and what the store makes of them.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "eventkit/EKICalendar.h"
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"
#include "support/TemporaryFolder.h"

namespace {

using Numbers = std::vector<NSInteger>;

// Zero-based indexes into dayOfWeekArray. A rule numbers its week days from 1 for Sunday, so Tue
// is 2 here and shows up as 3 wherever a built rule is checked.
enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

class RecurrenceModelTest : public ::testing::Test {
protected:
    // The folder comes first so that the settings and events after it belong to this test's own
    // device state. The null default zone drops any zone set explicitly, which lets the Berlin
    // setting above it decide what the dates mean.
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setSystemVersion("6.0");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    }
    void TearDown() override { Device::useTemporaryFolder(); }

    // Reads the fields in the current calendar, so it must run after SetUp has set the zone. The
    // result is dereferenced unchecked, so the parts have to form a real date. The hour defaults
    // to 10, and end dates pass 0 to get midnight.
    static NSDate at(int y, int mo, int d, int h = 10, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    // Fixes the interval at 1 and leaves the weeks and days of the year empty. Tests that need
    // other values set those fields on the returned rule.
    static Ref<EKRecurrenceRule> make(EKRecurrenceFrequency f, std::vector<EKRecurrenceDayOfWeek> days = {},
                                      Numbers monthDays = {}, Numbers months = {}, Numbers positions = {},
                                      std::optional<EKRecurrenceEnd> end = std::nullopt) {
        return EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
            f, 1, std::move(days), std::move(monthDays), std::move(months), {}, {}, std::move(positions), end);
    }
    // Adds checks and clears none, so calls add up on the same model. The days are indexes from 0
    // to 6.
    static void check(RecurrenceRuleEditor& m, std::initializer_list<int> days) {
        for (int d : days) m.dayOfWeekArray[size_t(d)].checked = true;
    }
    // Gives indexes comparable with the enum, not the rule's 1 to 7, and in list order, so an
    // expected list must start from Sunday.
    static std::vector<int> checkedDays(const RecurrenceRuleEditor& m) {
        std::vector<int> out;
        for (size_t i = 0; i < 7; ++i)
            if (m.dayOfWeekArray[i].checked) out.push_back(int(i));
        return out;
    }
    static Numbers checkedMonthDays(const RecurrenceRuleEditor& m) {
        Numbers out;
        for (const auto& e : m.dayOfMonthArray)
            if (e.checked) out.push_back(e.dayOfMonthObj);
        return out;
    }
    // Collects the position values, not the rows: row 1 comes out as 2 and row 4 as -1.
    static Numbers checkedPositions(const RecurrenceRuleEditor& m) {
        Numbers out;
        for (const auto& e : m.weekNumberArray)
            if (e.checked) out.push_back(e.positionObj);
        return out;
    }
    // A monthly "On the" state: position row (0-4) and week days, as the position screen leaves it.
    static RecurrenceRuleEditor onThe(int positionRow, std::initializer_list<int> days) {
        // The position is held three ways that have to agree: the checked row, the row number and
        // the signed week number. Row 1 gives week number 2, while row 4 gives -1 for "last".
        RecurrenceRuleEditor m;
        m.theFrequency = 2;
        m.theInterval = 1;
        m.setWeekNumberOn = true;
        m.weekNumberArray[size_t(positionRow)].checked = true;
        m.thePosition = positionRow;
        m.theWeekNumber = positionRow == 4 ? -1 : positionRow + 1;
        check(m, days);
        return m;
    }
    // One number per week day in the rule. Zero means the day carries no ordinal of its own, as
    // when a set position does the counting instead.
    static Numbers weekNumbers(const EKRecurrenceRule& r) {
        Numbers out;
        for (const auto& d : r.daysOfTheWeek) out.push_back(d.weekNumber());
        return out;
    }
    static Numbers weekDays(const EKRecurrenceRule& r) {
        Numbers out;
        for (const auto& d : r.daysOfTheWeek) out.push_back(d.dayOfTheWeek());
        return out;
    }
};

// Pins both ends of the lists, where an index and its value are easily confused: index 6 is day 7,
// index 30 is day 31, and position index 4 is -1. One check is not "multi"; the second one makes
// it so.
TEST_F(RecurrenceModelTest, ListsAreMadeOnceWithTheirNamesAndNothingChecked) {
    RecurrenceRuleEditor m;
    EXPECT_EQ(m.dayOfWeekArray[0].dayOfWeekName, "Sunday");
    EXPECT_EQ(m.dayOfWeekArray[6].dayOfWeekObj.dayOfTheWeek(), 7);
    EXPECT_EQ(m.dayOfMonthArray[30].dayOfMonthObj, 31);
    EXPECT_EQ(m.monthOfYearArray[8].monthName, "Sept");
    EXPECT_EQ(m.monthOfYearArray[11].monthOfYearObj, 12);
    EXPECT_EQ(m.weekNumberArray[4].positionObj, -1);
    EXPECT_EQ(m.weekNumberArray[4].positionName, "last");
    EXPECT_FALSE(RecurrenceRuleEditor::hasMultiTrueValues(m.dayOfWeekArray));
    m.dayOfWeekArray[2].checked = true;
    EXPECT_FALSE(RecurrenceRuleEditor::hasMultiTrueValues(m.dayOfWeekArray));
    m.dayOfWeekArray[5].checked = true;
    EXPECT_TRUE(RecurrenceRuleEditor::hasMultiTrueValues(m.dayOfWeekArray));
}

// Without a rule the start date is not used to fill in a day, and the interval stays 0. That zero
// is distinct from the 1 that a rule with a bad interval reads as.
TEST_F(RecurrenceModelTest, NoRulesKeepTheCreationValues) {
    RecurrenceRuleEditor m;
    m.readRecurrenceRules({}, at(2026, 4, 15));
    EXPECT_EQ(m.theFrequency, 0);
    EXPECT_EQ(m.theInterval, 0);
    EXPECT_TRUE(checkedDays(m).empty());
    EXPECT_TRUE(checkedMonthDays(m).empty());
    EXPECT_FALSE(m.endDate);
    EXPECT_EQ(m.endOccurrenceCount, 0);
}

// The interval is written to the rule after it is made, so the value reaches the reader as given.
// Zero and a negative value take the same path to 1.
TEST_F(RecurrenceModelTest, AnIntervalBelowOneReadsAsOne) {
    for (NSInteger interval : {0, -3}) {
        auto r = make(EKRecurrenceFrequencyWeekly);
        r->interval = interval;
        RecurrenceRuleEditor m;
        m.readRecurrenceRules({r}, at(2026, 4, 15));
        EXPECT_EQ(m.theInterval, 1) << interval;
    }
}

// Each row goes from choices to rule, from rule to a fresh model, and from there to a rule again.
// A single week day carries its ordinal itself, all seven days become a plain day of the month,
// and weekday or weekend groups need a set position.
TEST_F(RecurrenceModelTest, OnTheChoicesBuildTheirShapesAndReadBack) {
    struct Case {
        const char* what;
        int positionRow;
        std::initializer_list<int> days;
        // What the built rule must hold. For the second weekday the month days are 1 to 4, because
        // at most two weekend days can come before it: in a month starting on a Saturday it is
        // Tuesday the 4th.
        Numbers weekDays, weekNumbers, monthDays, positions;
        NSDate start; // read back from
        std::vector<int> daysBack;
        // What the fresh model shows. When the rule names no month day, the start's day is checked
        // instead, as with 14 for the second Tuesday and 26 for the last weekend day. A rule day
        // of -1 has no entry, so "last day" checks none.
        Numbers positionsBack, monthDaysBack;
        int weekNumberBack;
    };
    const Case cases[] = {
        {"second Tuesday", 1, {Tue}, {3}, {2}, {}, {}, at(2026, 4, 14), {Tue}, {2}, {14}, 2},
        {"third day", 2, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, {}, {}, {3}, {}, at(2026, 4, 3),
         {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, {3}, {3}, 0},
        {"last day", 4, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, {}, {}, {-1}, {}, at(2026, 4, 30),
         {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, {-1}, {}, 0},
        {"second weekday", 1, {Mon, Tue, Wed, Thu, Fri}, {2, 3, 4, 5, 6}, {0, 0, 0, 0, 0}, {1, 2, 3, 4}, {2},
         at(2026, 4, 2), {Mon, Tue, Wed, Thu, Fri}, {2}, {1, 2, 3, 4}, 0},
        {"last weekend day", 4, {Sun, Sat}, {1, 7}, {0, 0}, {}, {-1}, at(2026, 4, 26), {Sun, Sat}, {-1}, {26}, 0},
    };
    for (const Case& c : cases) {
        RecurrenceRuleEditor m = onThe(c.positionRow, c.days);
        Ref<EKRecurrenceRule> r = m.buildRecurrenceRule();
        EXPECT_EQ(m.eventSpanOption, EKSpanFutureEvents);
        EXPECT_EQ(r->frequency, EKRecurrenceFrequencyMonthly) << c.what;
        EXPECT_EQ(weekDays(*r), c.weekDays) << c.what;
        EXPECT_EQ(weekNumbers(*r), c.weekNumbers) << c.what;
        EXPECT_EQ(r->daysOfTheMonth, c.monthDays) << c.what;
        EXPECT_EQ(r->setPositions, c.positions) << c.what;
        EXPECT_TRUE(r->monthsOfTheYear.empty() && r->daysOfTheYear.empty()) << c.what;

        RecurrenceRuleEditor back;
        back.readRecurrenceRules({r}, c.start);
        EXPECT_EQ(back.theFrequency, 2) << c.what;
        EXPECT_TRUE(back.setWeekNumberOn) << c.what;
        EXPECT_EQ(checkedDays(back), c.daysBack) << c.what;
        EXPECT_EQ(checkedPositions(back), c.positionsBack) << c.what;
        EXPECT_EQ(checkedMonthDays(back), c.monthDaysBack) << c.what;
        // Only the second Tuesday gets its week number back. The other shapes read as 0 and keep
        // their position in the checked row.
        EXPECT_EQ(back.theWeekNumber, c.weekNumberBack) << c.what;
        // and built again unchanged
        Ref<EKRecurrenceRule> again = back.buildRecurrenceRule();
        // "Last day" shows why the row matters here: it was read back with week number 0 and no
        // month day checked, yet it must still build -1.
        EXPECT_EQ(again->daysOfTheMonth, r->daysOfTheMonth) << c.what;
        EXPECT_EQ(weekNumbers(*again), weekNumbers(*r)) << c.what;
    }
}

// Days of a weekly rule are built with week number 0, whatever position the model still holds.
TEST_F(RecurrenceModelTest, WeeklyKeepsItsDaysAndNoPositions) {
    RecurrenceRuleEditor m;
    m.theFrequency = 1;
    m.theInterval = 2;
    check(m, {Mon, Thu});
    // Leftovers of a monthly "last" choice. If they leaked into the weekly rule, Monday and
    // Thursday would carry -1 or a set position would appear.
    m.weekNumberArray[4].checked = true;
    m.theWeekNumber = -1;
    Ref<EKRecurrenceRule> r = m.buildRecurrenceRule();
    EXPECT_EQ(weekDays(*r), (Numbers{2, 5}));
    EXPECT_EQ(weekNumbers(*r), (Numbers{0, 0}));
    EXPECT_TRUE(r->setPositions.empty());
    EXPECT_TRUE(r->daysOfTheMonth.empty());
    EXPECT_EQ(r->interval, 2);
}

// Two month days cannot be one "On the" position, so the mode stays off and no position or week
// day is checked. The start on the 15th adds nothing, since the rule names its own days.
TEST_F(RecurrenceModelTest, SeveralDaysOfTheMonthOpenAsEachAndStayThatWay) {
    RecurrenceRuleEditor m;
    m.readRecurrenceRules({make(EKRecurrenceFrequencyMonthly, {}, {1, 15})}, at(2026, 4, 15));
    EXPECT_FALSE(m.setWeekNumberOn);
    EXPECT_EQ(checkedMonthDays(m), (Numbers{1, 15}));
    EXPECT_TRUE(checkedPositions(m).empty());
    EXPECT_TRUE(checkedDays(m).empty());
    EXPECT_EQ(m.buildRecurrenceRule()->daysOfTheMonth, (Numbers{1, 15}));
}

// No position row is checked in these cases, so the week number decides, and 0 counts as first.
// The weekday window is the position plus two days: third gives 1 to 5, first gives 1 to 3. "Last"
// gets no window, as it is found from the month's end.
TEST_F(RecurrenceModelTest, SeveralDaysWithoutAPositionTakeTheWeekNumberElseFirst) {
    struct Case {
        std::initializer_list<int> days;
        int weekNumber;
        Numbers monthDays, positions;
        // False for all seven days: the choice then means a day of the month, and the rule drops
        // its week days.
        bool weekDaysKept;
    };
    const Case cases[] = {
        {{Mon, Tue, Wed, Thu, Fri}, 3, {1, 2, 3, 4, 5}, {3}, true},
        {{Mon, Tue, Wed, Thu, Fri}, 0, {1, 2, 3}, {1}, true},
        {{Sun, Sat}, -1, {}, {-1}, true},
        {{Sun, Mon, Tue, Wed, Thu, Fri, Sat}, 2, {2}, {}, false},
        {{Sun, Mon, Tue, Wed, Thu, Fri, Sat}, 0, {1}, {}, false},
    };
    for (const Case& c : cases) {
        RecurrenceRuleEditor m;
        m.theFrequency = 2;
        m.theInterval = 1;
        m.setWeekNumberOn = true;
        m.theWeekNumber = c.weekNumber;
        check(m, c.days);
        Ref<EKRecurrenceRule> r = m.buildRecurrenceRule();
        EXPECT_EQ(r->daysOfTheMonth, c.monthDays) << c.weekNumber;
        EXPECT_EQ(r->setPositions, c.positions) << c.weekNumber;
        EXPECT_EQ(r->daysOfTheWeek.empty(), !c.weekDaysKept) << c.weekNumber;
    }
}

// A positive count wins over a date, so count 3 with a date builds 3 and no date. Without a
// positive count the date is used, and with neither the rule still has an end object, whose count
// is -1.
TEST_F(RecurrenceModelTest, EndsByCountDateOrNever) {
    const NSDate day = at(2026, 6, 30, 0);
    struct Case {
        int count;
        std::optional<NSDate> date;
        NSInteger builtCount;
        bool builtDate;
    };
    const Case cases[] = {{1, std::nullopt, 1, false}, {5, std::nullopt, 5, false}, {0, day, 0, true},
                          {0, std::nullopt, -1, false}, {-1, std::nullopt, -1, false}, {3, day, 3, false}};
    for (const Case& c : cases) {
        RecurrenceRuleEditor m;
        m.theInterval = 1;
        m.endOccurrenceCount = c.count;
        m.endDate = c.date;
        Ref<EKRecurrenceRule> r = m.buildRecurrenceRule();
        ASSERT_TRUE(r->recurrenceEnd);
        EXPECT_EQ(r->recurrenceEnd->occurrenceCount(), c.builtCount) << c.count;
        EXPECT_EQ(r->recurrenceEnd->endDate().has_value(), c.builtDate) << c.count;
        RecurrenceRuleEditor back;
        back.readRecurrenceRules({r}, at(2026, 4, 15));
        EXPECT_EQ(back.endOccurrenceCount, c.builtCount) << c.count;
        // A date that lost to a count is not in the rule, so the fresh model has none either.
        EXPECT_EQ(back.endDate, c.builtDate ? c.date : std::nullopt) << c.count;
        EXPECT_EQ(back.theEndRule, r->recurrenceEnd);
    }
}

TEST_F(RecurrenceModelTest, RulesFromElsewhereShowWhatTheListsHold) {
    // a day counted from the month's end that no entry names
    RecurrenceRuleEditor minusTwo;
    // Only -1 has a meaning in the lists, as "last day". Minus two checks nothing and leaves the
    // "On the" mode off, and the start's 15th is not put in its place.
    minusTwo.readRecurrenceRules({make(EKRecurrenceFrequencyMonthly, {}, {-2})}, at(2026, 4, 15));
    EXPECT_TRUE(checkedMonthDays(minusTwo).empty());
    EXPECT_FALSE(minusTwo.setWeekNumberOn);
    // several rules: the first is read
    RecurrenceRuleEditor two;
    auto weekly = make(EKRecurrenceFrequencyWeekly, {EKRecurrenceDayOfWeek::dayOfWeek(EKFriday)});
    two.readRecurrenceRules({weekly, make(EKRecurrenceFrequencyYearly)}, at(2026, 4, 15));
    EXPECT_EQ(two.theFrequency, 1);
    EXPECT_EQ(checkedDays(two), (std::vector<int>{Fri}));
    // weeks and days of the year are not shown, and the start's day and month stand in
    RecurrenceRuleEditor yearly;
    // The rule names no month or month day, so April, at index 3, and the 15th come from the
    // start.
    auto byWeek = make(EKRecurrenceFrequencyYearly);
    byWeek->weeksOfTheYear = {10};
    byWeek->daysOfTheYear = {100};
    yearly.readRecurrenceRules({byWeek}, at(2026, 4, 15));
    EXPECT_EQ(checkedMonthDays(yearly), (Numbers{15}));
    EXPECT_TRUE(yearly.monthOfYearArray[3].checked);
    // a frequency the editor does not know is built as Daily
    RecurrenceRuleEditor odd;
    // Falling back to Daily also drops the checked Monday, as a daily rule is built without week
    // days.
    odd.theFrequency = 7;
    odd.theInterval = 1;
    check(odd, {Mon});
    Ref<EKRecurrenceRule> r = odd.buildRecurrenceRule();
    EXPECT_EQ(r->frequency, EKRecurrenceFrequencyDaily);
    EXPECT_TRUE(r->daysOfTheWeek.empty());
}

// January and February count from the year's start, later months from its end, since 29 February
// shifts every later forward number. March 1 is day 60 or 61 going forward, but 306 days from the
// end in any year.
TEST_F(RecurrenceModelTest, DaysOfTheYearNameTheSameDaysInLeapYears) {
    EXPECT_EQ(RecurrenceRuleEditor::firstDaysOfTheYearOfMonth(1, 3), (Numbers{1, 2, 3}));
    EXPECT_EQ(RecurrenceRuleEditor::firstDaysOfTheYearOfMonth(2, 3), (Numbers{32, 33, 34}));
    EXPECT_EQ(RecurrenceRuleEditor::firstDaysOfTheYearOfMonth(3, 3), (Numbers{-306, -305, -304}));
    EXPECT_EQ(RecurrenceRuleEditor::firstDaysOfTheYearOfMonth(12, 4), (Numbers{-31, -30, -29, -28}));

    // Yearly in March, Monday to Friday, week number 0, fourth: the fourth weekday of March.
    RecurrenceRuleEditor m;
    m.theFrequency = 3;
    m.theInterval = 1;
    m.monthOfYearArray[2].checked = true;
    check(m, {Mon, Tue, Wed, Thu, Fri});
    m.weekNumberArray[3].checked = true;
    // Zero leaves the position to the checked row at index 3, the fourth. The window is then 4 + 2
    // = 6 days, the 1st to the 6th of March.
    m.theWeekNumber = 0;
    Ref<EKRecurrenceRule> r = m.buildRecurrenceRule();
    EXPECT_EQ(r->monthsOfTheYear, (Numbers{3}));
    EXPECT_EQ(r->daysOfTheMonth, (Numbers{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r->daysOfTheYear, (Numbers{-306, -305, -304, -303, -302, -301}));
    EXPECT_EQ(r->setPositions, (Numbers{4}));
    EXPECT_EQ(weekNumbers(*r), (Numbers{0, 0, 0, 0, 0}));

    auto store = EKEventStore::make();
    auto e = EKEvent::eventWithEventStore(store);
    e->title = "Fourth weekday";
    // The start has to be a day the rule itself names. March 2025 begins on a Saturday, so its
    // weekdays run 3, 4, 5, 6 and the fourth is the 6th.
    e->startDate = at(2025, 3, 6);
    e->endDate = at(2025, 3, 6, 11);
    e->calendar = store->defaultCalendarForNewEvents();
    e->setRecurrenceRules({r});
    ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    // A second store reads what was saved, so the dates checked are those of the stored rule and
    // not of the object in hand.
    auto again = EKEventStore::make();
    auto events = again->eventsMatchingPredicate(
        again->predicateForEventsWithStartDateEndDateCalendars(at(2025, 1, 1), at(2029, 1, 1), std::nullopt));
    std::vector<NSDate> starts;
    for (auto& x : events) starts.push_back(x->startDate);
    std::sort(starts.begin(), starts.end());
    // 2028 is the leap year that tells the two ways of counting apart. Days 60 to 65 would be 29
    // February to 5 March there and miss the 6th, while -306 to -301 still cover 1 to 6 March.
    EXPECT_EQ(starts, (std::vector<NSDate>{at(2025, 3, 6), at(2026, 3, 5), at(2027, 3, 4), at(2028, 3, 6)}));
}

// Saved rules as another program reads them: the calendar exported, python3-icalendar's RRULE.
TEST_F(RecurrenceModelTest, ExportedRulesCarryTheExpectedParts) {
    struct Case {
        const char* title;
        RecurrenceRuleEditor model;
        NSDate start;
        // Pieces of the line Python prints for the event: those it must contain and those it must
        // not. They follow Python's way of printing lists and dates, down to quotes and spaces.
        std::vector<std::string> has, hasNot;
    };
    RecurrenceRuleEditor secondTuesday = onThe(1, {Tue});
    secondTuesday.endOccurrenceCount = 5;
    RecurrenceRuleEditor lastDay = onThe(4, {Sun, Mon, Tue, Wed, Thu, Fri, Sat});
    RecurrenceRuleEditor secondWeekday = onThe(1, {Mon, Tue, Wed, Thu, Fri});
    // The end day counts in full: midnight at its start is exported as its last second, 23:59:59
    // in Berlin, which is 22:59:59 UTC in winter.
    secondWeekday.endDate = at(2026, 12, 31, 0);
    std::vector<Case> cases = {
        {"SecondTuesday", secondTuesday, at(2026, 4, 14), {"'BYDAY': ['2TU']", "'COUNT': [5]"}, {"UNTIL"}},
        {"LastDay", lastDay, at(2026, 4, 30), {"'BYMONTHDAY': [-1]"}, {"COUNT", "UNTIL"}},
        {"SecondWeekday", secondWeekday, at(2026, 5, 4), {"'BYSETPOS': [2]", "'BYDAY': ['MO', 'TU', 'WE', 'TH', 'FR']",
                                                          "'UNTIL': [datetime.datetime(2026, 12, 31, 22, 59, 59"},
         {"COUNT"}},
    };
    auto store = EKEventStore::make();
    for (Case& c : cases) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = c.title;
        e->startDate = c.start;
        e->endDate = c.start.dateByAddingTimeInterval(3600);
        e->calendar = store->defaultCalendarForNewEvents();
        e->setRecurrenceRules({c.model.buildRecurrenceRule()});
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    }
    std::string text;
    NSError error;
    ASSERT_TRUE(EKICalendarExportCalendar(store, store->defaultCalendarForNewEvents()->title, &text, &error))
        << error.localizedDescription;
    TemporaryFolder folder;
    const std::string path = folder.path() + "/export.ics";
    std::ofstream(path) << text;
    // Prints one line per event, the title followed by the rule as a dictionary. Standard error is
    // joined to the output, so a missing module or a parse error appears in the failure message.
    const std::string cmd = "/usr/bin/python3 -c \"import icalendar,sys\n"
                            "c = icalendar.Calendar.from_ical(open(sys.argv[1],'rb').read())\n"
                            "for e in c.walk('VEVENT'):\n"
                            "  print(e.get('SUMMARY'), dict(e.get('RRULE')))\n"
                            "\" " + path + " 2>&1";
    std::string out;
    // If the command cannot be started, the output stays empty and the title search below fails.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[1024];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    for (const Case& c : cases) {
        // The space after the title matches the one Python's print puts between its arguments, so
        // the titles themselves are kept to one word.
        const size_t at = out.find(std::string(c.title) + " ");
        ASSERT_NE(at, std::string::npos) << out;
        // Cuts the output down to this event's line, so that a COUNT belonging to another event
        // cannot satisfy or spoil the check. Without a closing newline the length is simply too
        // large, and substr stops at the end of the text.
        const std::string line = out.substr(at, out.find('\n', at) - at);
        for (const std::string& part : c.has) EXPECT_NE(line.find(part), std::string::npos) << line << " lacks " << part;
        for (const std::string& part : c.hasNot) EXPECT_EQ(line.find(part), std::string::npos) << line << " has " << part;
    }
}

} // namespace
