// "Change" in the repeat editor: the event moves to the rule's first start on or after its own,
// keeping its length, in Berlin and New York; refused saves, events changed or removed by
// another program meanwhile, and an end before the new start.
#include "RecurrenceScreensFixture.h"

namespace {

// Opens the repeat editor on a saved event, confirms with Done and Change, and compares the stored
// event with dates worked out beforehand. A rule is a function that writes the editor's fields
// directly, so no picker screen is involved. ApplyCases runs a table of such rules in one app; the
// single tests interfere with the event or the editor's state before the rule is confirmed.
// Weekdays count from Sunday as 0 because they index dayOfWeekArray.
enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };

using RecurrenceApplyTest = RecurrenceScreensTest;

// Sets the editor's state as the pickers would leave it.
using RuleState = std::function<void(RecurrenceRuleEditor&)>;

RuleState daily() {
    return [](RecurrenceRuleEditor& m) {
        m.theFrequency = 0;
        m.theInterval = 1;
    };
}
// Checks days but clears none, unlike onThe, so no other weekday may be checked beforehand. With
// Wednesday also checked, an event on Wednesday 15 April would stay there instead of moving to
// Monday the 20th.
RuleState weekly(std::vector<int> days, int interval = 1) {
    return [=](RecurrenceRuleEditor& m) {
        m.theFrequency = 1;
        m.theInterval = interval;
        for (int d : days) m.dayOfWeekArray[size_t(d)].checked = true;
    };
}
RuleState eachDay(int day) {
    return [=](RecurrenceRuleEditor& m) {
        m.theFrequency = 2;
        m.theInterval = 1;
        m.setWeekNumberOn = false;
        for (auto& e : m.dayOfMonthArray) e.checked = e.dayOfMonthObj == day;
    };
}
// The checked row and the week number are set separately and neither is derived from the other:
// row 1 goes with 2 for the second, row 4 with -1 for the last. Old weekday checks are cleared, so
// days is the whole set.
RuleState onThe(int positionRow, std::vector<int> days, int weekNumber) {
    return [=](RecurrenceRuleEditor& m) {
        m.theFrequency = 2;
        m.theInterval = 1;
        m.setWeekNumberOn = true;
        for (auto& e : m.dayOfWeekArray) e.checked = false;
        for (int d : days) m.dayOfWeekArray[size_t(d)].checked = true;
        for (size_t i = 0; i < 5; ++i) m.weekNumberArray[i].checked = int(i) == positionRow;
        m.theWeekNumber = weekNumber;
    };
}

class ApplyCases : public RecurrenceApplyTest {
protected:
    struct Case {
        const char* what;
        RuleState rule;
        NSDate start, end;
        NSDate newStart, newEnd;
        bool allDay = false;
    };
    // A successful change closes the editor and empties the app's selection, while the refused
    // saves further down leave both in place. An ASSERT that fails in here only leaves this
    // helper, and run still goes on to check the stored event.
    void change(QuillbookAppDelegate& app, const Ref<EKEvent>& e, const RuleState& rule) {
        auto editor = open(app, {e});
        rule(*editor);
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
        waitIdle();
        EXPECT_FALSE(presented(editor));
        EXPECT_TRUE(app.selectedEvents.empty());
    }
    void run(const std::vector<Case>& cases) {
        QuillbookAppDelegate& app = start();
        for (const Case& c : cases) {
            auto e = addEvent(app, c.what, c.start, c.end, nullptr, c.allDay);
            change(app, e, c.rule);
            // Checking what stored returns, not e, keeps a change made only in memory from
            // passing. It is null for an event that is gone, hence the ASSERT.
            Ref<EKEvent> back = stored(e);
            ASSERT_NE(back, nullptr) << c.what;
            EXPECT_EQ(back->startDate, c.newStart) << c.what;
            EXPECT_EQ(back->endDate, c.newEnd) << c.what;
            EXPECT_EQ(back->isAllDay(), c.allDay) << c.what;
            EXPECT_TRUE(back->hasRecurrenceRules()) << c.what;
        }
    }
    // The cases whose dates are the same in every zone, at local times of the zone in force.
    static std::vector<Case> commonCases() {
        // The start's own week counts when weeks are skipped: from Wednesday 15 April, Monday the
        // 13th is past and the 20th is in the skipped week, so every 2 weeks gives the 27th.
        // Months without the day are passed over: from 31 January 2027, day 30 lands on 30 March.
        // April's second Tuesday, the 14th, is a day too early, so 12 May follows. The all-day
        // event must end at midnight although 29 March has 23 hours in Berlin, so its length
        // counts in days.
        return {
            {"daily keeps its date and time", daily(), at(2026, 4, 15, 10), at(2026, 4, 15, 11, 30),
             at(2026, 4, 15, 10), at(2026, 4, 15, 11, 30)},
            {"weekly Monday", weekly({Mon}), at(2026, 4, 15, 10), at(2026, 4, 15, 11, 30), at(2026, 4, 20, 10),
             at(2026, 4, 20, 11, 30)},
            {"weekly Monday, every 2 weeks", weekly({Mon}, 2), at(2026, 4, 15, 10), at(2026, 4, 15, 11, 30),
             at(2026, 4, 27, 10), at(2026, 4, 27, 11, 30)},
            {"every 2 weeks across the year", weekly({Mon}, 2), at(2025, 12, 26, 10), at(2025, 12, 26, 11),
             at(2026, 1, 5, 10), at(2026, 1, 5, 11)},
            {"weekly across the year", weekly({Mon}), at(2025, 12, 31, 10), at(2025, 12, 31, 11), at(2026, 1, 5, 10),
             at(2026, 1, 5, 11)},
            {"monthly day 31", eachDay(31), at(2026, 4, 15, 10), at(2026, 4, 15, 11), at(2026, 5, 31, 10),
             at(2026, 5, 31, 11)},
            {"each 30", eachDay(30), at(2027, 1, 31, 10), at(2027, 1, 31, 11), at(2027, 3, 30, 10), at(2027, 3, 30, 11)},
            {"last day in a leap year", onThe(4, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, -1), at(2028, 2, 10, 10),
             at(2028, 2, 10, 11), at(2028, 2, 29, 10), at(2028, 2, 29, 11)},
            {"last day", onThe(4, {Sun, Mon, Tue, Wed, Thu, Fri, Sat}, -1), at(2027, 2, 10, 10), at(2027, 2, 10, 11),
             at(2027, 2, 28, 10), at(2027, 2, 28, 11)},
            {"second Tuesday", onThe(1, {Tue}, 2), at(2026, 4, 15, 10), at(2026, 4, 15, 11), at(2026, 5, 12, 10),
             at(2026, 5, 12, 11)},
            {"last Friday", onThe(4, {Fri}, -1), at(2026, 5, 1, 10), at(2026, 5, 1, 11), at(2026, 5, 29, 10),
             at(2026, 5, 29, 11)},
            {"every Tuesday", onThe(2, {Tue}, 0), at(2026, 4, 15, 10), at(2026, 4, 15, 11), at(2026, 4, 21, 10),
             at(2026, 4, 21, 11)},
            {"weekly Monday, all-day", weekly({Mon}), at(2026, 3, 29), at(2026, 3, 30), at(2026, 3, 30),
             at(2026, 3, 31), true},
        };
    }
};

TEST_F(ApplyCases, InBerlin) {
    std::vector<Case> cases = commonCases();
    // Clocks go forward on 29 March 2026, so these five days last 119 hours. Adding 120 hours
    // would give 11:00; keeping 10:00 takes calendar arithmetic.
    cases.push_back({"weekly Monday over the spring change", weekly({Mon}), at(2026, 3, 25, 10),
                     at(2026, 3, 25, 11, 30), at(2026, 3, 30, 10), at(2026, 3, 30, 11, 30)});
    run(cases);
}

TEST_F(ApplyCases, InNewYork) {
    // Must come before commonCases, since at uses the zone in force when it is called.
    useZone("America/New_York");
    std::vector<Case> cases = commonCases();
    // New York changes its clocks on 8 March, three weeks before Berlin, so this row needs its own
    // dates.
    cases.push_back({"weekly Monday over the spring change", weekly({Mon}), at(2026, 3, 4, 10),
                     at(2026, 3, 4, 11, 30), at(2026, 3, 9, 10), at(2026, 3, 9, 11, 30)});
    run(cases);
}

TEST_F(RecurrenceApplyTest, ARefusedSaveLeavesTheEditorOpenAndTheEventAsItWas) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    e->calendar->subscribed_ = true; // the calendar became read-only meanwhile
    auto editor = open(app, {e});
    weekly({Mon})(*editor);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    EXPECT_TRUE(screenShows("The repeat rule could not be saved."));
    EXPECT_TRUE(screenShows("The calendar is read-only."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(presented(editor));
    ASSERT_EQ(app.selectedEvents.size(), 1u);
    // The event in memory is checked as well as the stored one: a refused save must not leave the
    // rule or the move to 20 April on the object that is still selected.
    EXPECT_EQ(e->startDate, at(2026, 4, 15, 10));
    EXPECT_EQ(e->endDate, at(2026, 4, 15, 11));
    EXPECT_FALSE(e->hasRecurrenceRules());
    EXPECT_FALSE(stored(e)->hasRecurrenceRules());
    EXPECT_EQ(stored(e)->startDate, at(2026, 4, 15, 10));
}

TEST_F(RecurrenceApplyTest, AnEventRemovedElsewhereIsNotSaved) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto other = EKEventStore::make();
    // A second store plays the other program. The removal is committed before the editor opens, so
    // the editor works on an outdated object and the loss is reported on Change.
    ASSERT_TRUE(other->removeEventSpanCommitError(other->eventWithIdentifier(*e->eventIdentifier()), EKSpanThisEvent, true));
    auto editor = open(app, {e});
    weekly({Mon})(*editor);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    EXPECT_TRUE(screenShows("This event no longer exists."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    EXPECT_TRUE(presented(editor));
    EXPECT_EQ(app.selectedEvents.size(), 1u);
    EXPECT_EQ(stored(e), nullptr);
}

TEST_F(RecurrenceApplyTest, AnEventChangedElsewhereKeepsTheOtherChangesAndGetsTheRule) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto other = EKEventStore::make();
    auto theirs = other->eventWithIdentifier(*e->eventIdentifier());
    theirs->title = "Dentist (moved)";
    // The different hour tells the two copies apart: a rule applied to the app's outdated copy
    // would give 20 April at 10:00, so 14:00 shows that the stored dates were used.
    theirs->startDate = at(2026, 4, 16, 14);
    theirs->endDate = at(2026, 4, 16, 15);
    ASSERT_TRUE(other->saveEventSpanCommitError(theirs, EKSpanThisEvent, true));
    auto editor = open(app, {e});
    weekly({Mon})(*editor);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    EXPECT_FALSE(presented(editor));
    Ref<EKEvent> back = stored(e);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title, "Dentist (moved)");
    EXPECT_EQ(back->startDate, at(2026, 4, 20, 14)) << "the Monday after its new start";
    EXPECT_EQ(back->endDate, at(2026, 4, 20, 15));
    EXPECT_TRUE(back->hasRecurrenceRules());
}

TEST_F(RecurrenceApplyTest, SeveralRulesFromElsewhereAreReplacedByTheOne) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Imported", at(2026, 4, 15, 10), at(2026, 4, 15, 11),
                      EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 3, std::nullopt));
    e->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 1, std::nullopt));
    ASSERT_TRUE(app.eventStoreInDelegate->saveEventSpanCommitError(e, EKSpanFutureEvents, true));
    auto editor = open(app, {e});
    EXPECT_EQ(editor->theFrequency, 0) << "the first rule is read";
    EXPECT_EQ(editor->theInterval, 3);
    // Nothing is edited before Done, so the rule written back comes from what the editor read,
    // every 3 days, and the yearly one has to go.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    Ref<EKEvent> back = stored(e);
    ASSERT_EQ(back->recurrenceRules().size(), 1u);
    EXPECT_EQ(back->recurrenceRules()[0]->interval, 3);
    EXPECT_EQ(back->recurrenceRules()[0]->recurrenceEnd->occurrenceCount(), -1) << "Never";
}

TEST_F(RecurrenceApplyTest, AnEndBeforeTheNewStartKeepsTheEvent) {
    QuillbookAppDelegate& app = start();
    auto e = addEvent(app, "Dentist", at(2026, 4, 15, 10), at(2026, 4, 15, 11));
    auto editor = open(app, {e});
    weekly({Mon})(*editor);
    editor->endDate = at(2026, 4, 1);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    waitIdle();
    Ref<EKEvent> back = stored(e);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->startDate, at(2026, 4, 20, 10));
    auto store = EKEventStore::make();
    // Without an end, the weekly rule would give six Mondays in this range, 20 April to 25 May.
    // Exactly one result shows that the end took effect and the event still survived.
    auto events = store->eventsMatchingPredicate(
        store->predicateForEventsWithStartDateEndDateCalendars(at(2026, 4, 1), at(2026, 6, 1), std::nullopt));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->startDate, at(2026, 4, 20, 10));
}

} // namespace
