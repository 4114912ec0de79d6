// The older repeat editor, made as the older reminder editor makes it: the event sheet, the
// move to the rule's next start with the due date's distance kept, a reminder without start
// components, and a reminder removed elsewhere.
#include <gtest/gtest.h>
#include "Classes/events/EndViewController.h"
#include "Classes/events/SelectFrequencyViewController.h"
#include "Classes/reminder/ReminderRecurrenceViewController.h"
#include "reminders/BV_EndViewController.h"
#include "reminders/BV_SelectFrequencyViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"

namespace {

// Runs the older repeat editor from hand-over to saved result. open() looks the reminder up in the
// events store, puts it in `selectedReminders` and pushes the editor; weeklyOnMonday() sets the
// new rule in the editor's fields, and change() confirms it. What was written is then read through
// a store made afresh, so the checks see saved data and not the objects the editor worked on. The
// reminder must be committed before open(), because the lookup goes by identifier in another
// store.
class OlderRepeatTest : public OlderReminderTest {
protected:
    // `r`, as the events store reads it, handed over and the editor pushed over a root screen.
    ReminderRecurrenceViewController& open(const Ref<EKReminder>& r) {
        startOlder();
        app_->selectedReminders = {
            std::dynamic_pointer_cast<EKReminder>(app_->eventStoreInDelegate->calendarItemWithIdentifier(r->calendarItemIdentifier()))};
        EXPECT_NE(app_->selectedReminders[0], nullptr);
        // The editor needs a screen beneath it: a navigation controller does not pop its root, and
        // a successful change ends with the editor popped.
        auto nav = show(std::make_shared<UIViewController>());
        editor = std::make_shared<ReminderRecurrenceViewController>();
        editor->initWithStyle(UITableViewStyleGrouped);
        nav->pushViewControllerAnimated(editor, false);
        UIAutomation::waitUntilIdle(10);
        return *editor;
    }
    // The reminder as the events store reads it again.
    Ref<EKReminder> stored(const EKReminder& r) {
        auto fresh = EKEventStore::make();
        return std::dynamic_pointer_cast<EKReminder>(fresh->calendarItemWithIdentifier(r.calendarItemIdentifier()));
    }
    // Sets the fields directly instead of going through the pickers. Frequency 1 stands for
    // weekly, and index 1 of the days is Monday, so Sunday comes first at 0. The editor must
    // already be open.
    void weeklyOnMonday(int interval) {
        editor->theFrequency = 1;
        editor->theInterval = interval;
        editor->dayOfWeekArray[1].checked = true;
    }
    // An ASSERT that fails in here leaves this helper but not the test that called it, which then
    // goes on to its own checks.
    void change() {
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
        settle();
    }
    // Month and day are written without padding, and the hour is added only when it is set. So an
    // expected "2026-12-21" also says that the components carry no hour.
    static std::string ymd(const std::optional<NSDateComponents>& c) {
        if (!c) return "none";
        std::string s = std::to_string(c->year) + "-" + std::to_string(c->month) + "-" + std::to_string(c->day);
        if (c->hour != NSDateComponentUndefined) s += " " + std::to_string(c->hour);
        return s;
    }
    Ref<ReminderRecurrenceViewController> editor;
};

// The start is Wednesday 16 December 10:00 and the due date 26 hours later. With interval 1 the
// start moves to Monday the 21st, with interval 2 to Monday the 28th, and the 26 hours put the due
// date on the day after in both cases. The start was given with an hour but comes back as a bare
// day.
TEST_F(OlderRepeatTest, AWednesdayStartMovesToTheMondayIntervalWeeksLater) {
    struct Case {
        int interval;
        std::string start, due;
    } cases[] = {{1, "2026-12-21", "2026-12-22"}, {2, "2026-12-28", "2026-12-29"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        auto r = reminder(list("Errands"), "Gym", due(2026, 12, 17, 12, 0));
        r->startDateComponents = due(2026, 12, 16, 10, 0); // a Wednesday
        // A completion long after the start moves nothing: the due date keeps its distance.
        r->setCompletionDate(local(2027, 3, 1, 8));
        ASSERT_TRUE(store_->saveReminderCommitError(r, true));
        auto& e = open(r);
        weeklyOnMonday(c.interval);
        change();
        EXPECT_FALSE(screenShows("could not be saved"));
        auto s = stored(*r);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(ymd(s->startDateComponents), c.start);
        EXPECT_EQ(ymd(s->dueDateComponents), c.due);
        ASSERT_EQ(s->recurrenceRules().size(), 1u);
        EXPECT_EQ(s->recurrenceRules()[0]->interval, c.interval);
        EXPECT_TRUE(app_->selectedReminders.empty());
        EXPECT_EQ(e.navigationController(), nullptr); // popped
        // Gives the next case a new fixture, so the reminder of the last one is not in its way.
        // SetUp() also follows the final case, because the framework calls TearDown() once more at
        // the end.
        TearDown();
        SetUp();
    }
}

// Both pickers must be the event editors' own classes. The first cast would also accept a derived
// BV_ class, so a second one has to come back null.
TEST_F(OlderRepeatTest, ItsRowsPushTheEventEditorsPickers) {
    auto r = reminder(list("Errands"), "Gym", due(2026, 12, 17));
    save();
    auto& e = open(r);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    settle();
    auto* frequency = dynamic_cast<SelectFrequencyViewController*>(e.navigationController()->topViewController());
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(dynamic_cast<BV_SelectFrequencyViewController*>(frequency), nullptr);
    EXPECT_EQ(frequency->nibName().value_or(""), "SelectFrequencyViewController");
    // The first picker covers the editor, so it has to be left before the row in section 2 can be
    // tapped.
    ASSERT_TRUE(UIAutomation::goBack());
    settle();
    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    settle();
    auto* end = dynamic_cast<EndViewController*>(e.navigationController()->topViewController());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(dynamic_cast<BV_EndViewController*>(end), nullptr);
    EXPECT_EQ(end->nibName().value_or(""), "EndViewController");
}

// Stops at the sheet, where change() would go on to confirm it, because the text is what matters:
// it says "event" although a reminder is being edited.
TEST_F(OlderRepeatTest, TheSheetSpeaksOfAnEvent) {
    auto r = reminder(list("Errands"), "Gym", due(2026, 12, 17));
    save();
    open(r);
    weeklyOnMonday(1);
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(screenShows("Are you sure you want to change a repeating rule for this event?\n"
                            "Your change will apply to all future occurrences of the event."))
        << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Change"));
}

TEST_F(OlderRepeatTest, WithoutStartComponentsTheRuleReadsAndRepeatsFromNow) {
    // A monthly rule without days reads the start's day, which this reminder lacks.
    auto monthly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyMonthly, 1, std::nullopt);
    auto r = reminder(list("Errands"), "Rent", due(2026, 12, 20, 9, 0));
    r->setRecurrenceRules({monthly});
    ASSERT_TRUE(store_->saveReminderCommitError(r, true));
    auto& e = open(r);
    EXPECT_EQ(e.theFrequency, 2);
    // With no start to take a day from, the monthly rule is read without any day ticked, while its
    // frequency still reads as 2.
    for (const auto& d : e.dayOfMonthArray) EXPECT_FALSE(d.checked);
    weeklyOnMonday(1);
    change();
    auto s = stored(*r);
    ASSERT_NE(s, nullptr);
    // Now is Friday 18 December 15:00: the next Monday, the due date 42 hours after it.
    EXPECT_EQ(ymd(s->startDateComponents), "2026-12-21");
    // From now to 20 December 9:00 are 42 hours. Counted from Monday the 21st at 15:00 they end on
    // the 23rd at 9:00; counted from midnight they would end on the 22nd.
    EXPECT_EQ(ymd(s->dueDateComponents), "2026-12-23");
}

// The removal comes after open() and before change(), so the editor holds a reminder whose save
// must fail. It then reports the failure, and the object in memory is as it was before the change.
TEST_F(OlderRepeatTest, AReminderRemovedElsewhereKeepsItsRuleAndIsNotRecreated) {
    auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt);
    auto r = reminder(list("Errands"), "Gym", due(2026, 12, 17, 12, 0));
    r->setRecurrenceRules({daily});
    ASSERT_TRUE(store_->saveReminderCommitError(r, true));
    open(r);
    // Held by the test so that the editor's own object can be examined after the failed save,
    // whatever becomes of the selection.
    Ref<EKReminder> mine = app_->selectedReminders.at(0);
    auto other = EKEventStore::make();
    ASSERT_TRUE(other->removeReminderCommitError(
        std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(r->calendarItemIdentifier())), true));
    weeklyOnMonday(1);
    change();
    EXPECT_TRUE(screenShows("The reminder could not be saved.")) << UIAutomation::screenText();
    ASSERT_EQ(mine->recurrenceRules().size(), 1u);
    EXPECT_EQ(mine->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyDaily);
    // The hour is still there. A successful move would have changed the day and dropped the hour,
    // as the first test shows.
    EXPECT_EQ(ymd(mine->dueDateComponents), "2026-12-17 12");
    EXPECT_TRUE(storedTitles().empty());
}

} // namespace
