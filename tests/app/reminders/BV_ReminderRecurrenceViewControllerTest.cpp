// The reminder repeat editor pushed by the reminder editor: reading a rule, Done and its
// confirmation, Change saving rule and dates once, the refused reminder without a due date, a
// failed save, yearly rules and Cancel.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "eventkit/EKICalendar.h"
#include "foundation/NSFileManager.h"
#include "reminders/BV_MyReminderEditViewController.h"
#include "reminders/BV_ReminderRecurrenceViewController.h"
#include "uikit/UINavigationController.h"

namespace {

// The tests work on one reminder seen from two sides: the object handed to the editor through
// selectedReminders, and what the store holds, read again by storedFirst(). A refused or failed
// change has to leave both as they were.
class ReminderRepeatTest : public ReminderTabsTest {
protected:
    // The list showing Errands with `r` alone, its editor open and the repeat editor pushed.
    BV_ReminderRecurrenceViewController* openRepeatOf(const std::string& title, std::optional<NSDateComponents> dueDate,
                                                      Ref<EKRecurrenceRule> rule = nullptr) {
        auto errands = list("Errands");
        auto r = reminder(errands, title, dueDate);
        if (rule) r->setRecurrenceRules({rule});
        // Committed before the list opens, so that its fetch finds the reminder. It is the only
        // row, which is why tapping section 0, row 0 is sure to open its editor.
        EXPECT_TRUE(store_->saveReminderCommitError(r, true));
        chooseLists({errands});
        openList();
        EXPECT_TRUE(UIAutomation::tapRow(0, 0));
        settle();
        EXPECT_TRUE(UIAutomation::tapRow(2, 0));
        settle();
        // Editors are presented over the tab, so the search goes from the root up to the last
        // presented controller, whose navigation stack should have the repeat editor on top.
        UIViewController* top = UIWindow::keyWindow()->rootViewController().get();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        auto* nav = dynamic_cast<UINavigationController*>(top);
        // Null when another controller is on top, so each test checks the pointer first. The
        // navigation controller owns the editor: don't use the pointer after the editor has been
        // closed.
        return nav ? dynamic_cast<BV_ReminderRecurrenceViewController*>(nav->topViewController()) : nullptr;
    }
    // Gives null for an empty store. The first reminder is the right one as long as a test has
    // made only one.
    Ref<EKReminder> storedFirst() {
        auto all = everyStoredReminder();
        return all.empty() ? nullptr : all.front();
    }
};

TEST_F(ReminderRepeatTest, ChangeGivesTheRuleAndTheDueDateAsStart) {
    auto* editor = openRepeatOf("Gym", due(2026, 12, 21, 10, 30));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), "Repeat");
    EXPECT_EQ(app_->selectedReminders.size(), 1u);
    // A reminder without a rule is read as interval 0, which Done takes to mean that there is
    // nothing to save.
    EXPECT_EQ(editor->theInterval, 0);
    // Interval 0: Done does nothing.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_FALSE(screenShows("[Change]"));
    // Frequency 1 is saved as weekly. The day array counts from 0 and EventKit's weekdays from 1
    // for Sunday, so entry 1 becomes day 2, Monday, which is also the weekday of 21 December 2026.
    editor->theFrequency = 1;
    editor->theInterval = 1;
    editor->dayOfWeekArray[1].checked = true;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    EXPECT_TRUE(screenShows("Are you sure you want to change a repeating rule for this reminder?")) << UIAutomation::screenText();
    EXPECT_TRUE(screenShows("Your change will apply to all future occurrences of the reminder."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    settle();
    // A successful save empties the hand-over list. The refused and the failed change below keep
    // the reminder in it.
    EXPECT_TRUE(app_->selectedReminders.empty());
    auto stored = storedFirst();
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->recurrenceRules().size(), 1u);
    EXPECT_EQ(stored->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyWeekly);
    ASSERT_EQ(stored->recurrenceRules()[0]->daysOfTheWeek.size(), 1u);
    EXPECT_EQ(stored->recurrenceRules()[0]->daysOfTheWeek[0].dayOfTheWeek(), 2);
    ASSERT_TRUE(stored->dueDateComponents && stored->startDateComponents);
    EXPECT_EQ(stored->dueDateComponents->hour, 10);
    EXPECT_EQ(stored->dueDateComponents->minute, 30);
    // The due date made by the test has no time zone. Change fills it in, keeps 10:30, and gives
    // the same components to the start date, which was unset before.
    ASSERT_NE(stored->dueDateComponents->timeZone, nullptr);
    EXPECT_EQ(stored->dueDateComponents->timeZone->name(), "Europe/Berlin");
    EXPECT_TRUE(stored->startDateComponents->isEqual(*stored->dueDateComponents));
}

TEST_F(ReminderRepeatTest, AReminderWithoutDueDateIsRefused) {
    auto* editor = openRepeatOf("Someday", std::nullopt);
    ASSERT_NE(editor, nullptr);
    // An interval above 0 gets past Done and the confirmation, so the missing due date is noticed
    // only after "Change" is chosen.
    editor->theInterval = 2;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    settle();
    EXPECT_TRUE(screenShows("A repeating reminder needs a due date.")) << UIAutomation::screenText();
    EXPECT_EQ(app_->selectedReminders.size(), 1u);
    // The object in memory is checked as well as the store: a rule or start date left on it could
    // be written by some later save.
    EXPECT_FALSE(app_->selectedReminders[0]->hasRecurrenceRules());
    EXPECT_FALSE(app_->selectedReminders[0]->startDateComponents);
    EXPECT_FALSE(storedFirst()->hasRecurrenceRules());
}

TEST_F(ReminderRepeatTest, AFailedSaveKeepsTheOldRule) {
    auto daily = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt);
    auto* editor = openRepeatOf("Gym", due(2026, 12, 21, 10, 30), daily);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->theInterval, 1);
    // Holding the object itself lets the test see below whether the editor took back its changes
    // in memory after the failed save.
    Ref<EKReminder> r = app_->selectedReminders.at(0);
    // A second store on the same data removes the reminder behind the first store's back. The
    // first still holds its object, so its next save has nothing to write to and fails.
    auto other = EKEventStore::make();
    auto mine = std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(r->calendarItemIdentifier()));
    ASSERT_TRUE(mine && other->removeReminderCommitError(mine, true));
    editor->theFrequency = 2;
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    settle();
    EXPECT_TRUE(screenShows("The reminder could not be saved.")) << UIAutomation::screenText();
    ASSERT_EQ(r->recurrenceRules().size(), 1u);
    // All that Change sets has to be undone: the rule is daily again, the start date is unset and
    // the due date has lost its time zone.
    EXPECT_EQ(r->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyDaily);
    EXPECT_FALSE(r->startDateComponents);
    EXPECT_EQ(r->dueDateComponents->timeZone, nullptr);
    EXPECT_EQ(app_->selectedReminders.size(), 1u);
}

TEST_F(ReminderRepeatTest, YearlyRulesSaveAndCancelChangesNothing) {
    auto yearly = EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyYearly, 2, std::nullopt);
    auto* editor = openRepeatOf("Birthday", due(2026, 12, 21, 9, 0), yearly);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->theFrequency, 3);
    // A yearly rule can be edited like the others: the Done button is there and no prompt is shown
    // above the title.
    EXPECT_NE(editor->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_FALSE(editor->navigationItem()->prompt);
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    // Change would have set a start date, as the first test shows, so its absence means that
    // Cancel saved nothing.
    EXPECT_FALSE(storedFirst()->startDateComponents);

    ASSERT_TRUE(UIAutomation::tapRow(2, 0));
    settle();
    // Done works on an untouched rule too, since the interval read from it is 2 and not 0. Saving
    // must keep both the yearly frequency and that interval.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Change"));
    settle();
    auto stored = storedFirst();
    ASSERT_EQ(stored->recurrenceRules().size(), 1u);
    EXPECT_EQ(stored->recurrenceRules()[0]->frequency, EKRecurrenceFrequencyYearly);
    EXPECT_EQ(stored->recurrenceRules()[0]->interval, 2);
}

} // namespace

// The adjustment sets the hour and minute on the reminder itself; a copy of it imported into
// another list (the same external identifier) keeps its time.
TEST_F(ReminderRepeatTest, AdjustingTheTimeChangesTheReminderItselfOnly) {
    const std::string path = Device::current().folder() + "/todo.ics";
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPathContentsAttributes(
        path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:shared-1\r\n"
              "SUMMARY:Gym\r\nDUE:20261221T083000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
    // Importing the same file under two list names gives two reminders with the UID shared-1,
    // which is what makes them hard to tell apart by external identifier.
    for (const char* into : {"Errands", "Work"}) {
        EKICalendarImportOptions options;
        options.calendarName = into;
        ASSERT_TRUE(EKICalendarImportFile(store_, path, options, nullptr));
    }
    start();
    auto undated = reminder(list("Undated"), "Someday");
    save();
    Ref<EKReminder> errands;
    const std::vector<Ref<EKCalendarItem>> sharing = store_->calendarItemsWithExternalIdentifier("shared-1");
    ASSERT_EQ(sharing.size(), 2u) << "one per list";
    for (const auto& item : sharing)
        if (auto r = std::dynamic_pointer_cast<EKReminder>(item); r && r->calendar->title == "Errands") errands = r;
    ASSERT_TRUE(errands);
    auto editor = std::make_shared<BV_ReminderRecurrenceViewController>();
    editor->init();
    editor->adjustDateOfRepeatingReminderWithHourAndMinuteForEventStore(errands, 17, 45, store_);
    // A reminder without a due date has no time to adjust. The call must leave it undated instead
    // of making up a date.
    editor->adjustDateOfRepeatingReminderWithHourAndMinuteForEventStore(undated, 17, 45, store_);
    struct Case {
        std::string list;
        std::optional<std::pair<long, long>> time;
    };
    // Only the Errands copy moves to 17:45. Work keeps the 08:30 of the file's
    // DUE:20261221T083000, and no time means that no due date is expected.
    const std::vector<Case> cases = {{"Errands", {{17, 45}}}, {"Work", {{8, 30}}}, {"Undated", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Ref<EKReminder> found;
        // Each case reads the store again, so it sees what was saved and not the objects used
        // above.
        for (const auto& r : everyStoredReminder())
            if (r->calendar->title == c.list) found = r;
        ASSERT_TRUE(found);
        if (!c.time) {
            EXPECT_FALSE(found->dueDateComponents) << "no due date is made";
            continue;
        }
        ASSERT_TRUE(found->dueDateComponents);
        // Only the hour and minute may change. The day stays the 21st in both copies.
        EXPECT_EQ(found->dueDateComponents->day, 21);
        EXPECT_EQ(std::make_pair((long)found->dueDateComponents->hour, (long)found->dueDateComponents->minute), *c.time);
    }
}
