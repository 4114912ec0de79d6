// The older duplicate-reminders screen, made directly: its texts, the tabs it switches, its
// marked rows, and a removal of reminders removed elsewhere meanwhile.
#include <gtest/gtest.h>
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "Classes/reminder/CleanReminderTableViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"
#include "uikit/UIImageView.h"
#include "uikit/UITabBarItem.h"

namespace {

// Every helper but open() reads screen, and otherTabs() reads app_, so a test calls open() first
// or, as the last test does, sets both up by hand.
class OlderCleanTest : public OlderReminderTest {
protected:
    // Reminders the first fetch should find are saved before this call. startOlder() comes first
    // because the next lines and the screen need the running app, and the wait at the end means
    // the returned screen has finished its fetch.
    CleanReminderTableViewController& open() {
        startOlder();
        // The duplicate-events tab makes its buttons as its view loads.
        app_->theEventTableViewController->view();
        screen = std::make_shared<CleanReminderTableViewController>();
        screen->initWithStyle(UITableViewStylePlain);
        show(screen);
        waitForJob();
        return *screen;
    }
    // Four conditions must hold together: no progress shown, no fetch, no detached thread, and
    // nothing left for the main run loop. Checking one alone could pass between the background
    // work and the result it hands back to the main thread. A timeout records a failure but lets
    // the test run on.
    void waitForJob() {
        EXPECT_TRUE(runMainLoopUntil([&] {
            return !screen->progressShowing && !screen->isFetching() && NSThread::runningDetachedThreads() == 0 &&
                   NSRunLoop::mainRunLoop().isIdle();
        }, 30));
    }
    // Asks the screen itself to build the cell, so a row need not be visible. Row 0 is the count
    // line, and the duplicates found start at row 1.
    Ref<UITableViewCell> row(long r) {
        return screen->tableViewCellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRowInSection(r, 0));
    }
    // The enabled state of the duplicate-events tab's Find, Remove and item, the events list's
    // item and the All Contacts item.
    std::vector<bool> otherTabs() {
        auto& events = *app_->theEventTableViewController;
        return {events.findButton->enabled, events.cleanButton->enabled, events.tabBarItem()->enabled,
                app_->theAllEventViewController->tabBarItem()->enabled, app_->myAllContactsController->tabBarItem()->enabled};
    }
    Ref<CleanReminderTableViewController> screen;
};

// "Milk" and "milk" count as the same title, so three reminders give one duplicate and two are
// left after the removal. The tab states are read twice for each job, once while it runs and once
// after it.
TEST_F(OlderCleanTest, FindAndRemoveWithItsOwnTextsAndTheEventTabsSwitched) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    reminder(errands, "milk");
    reminder(errands, "Bread");
    save();
    auto& d = open();
    EXPECT_EQ(d.title(), "Reminders");
    EXPECT_EQ(row(0)->textLabel()->text(), "Reminders : 3");
    // The reminder list tab is left alone throughout.
    auto& listItem = *app_->theReminderListViewController->tabBarItem();

    // Disabled by hand so that the last true after the job must come from the job and cannot be a
    // leftover starting value.
    app_->myAllContactsController->tabBarItem()->enabled = false;
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    EXPECT_FALSE(d.findButton->enabled || d.cleanButton->enabled);
    // Read before waitForJob(), since this state lasts only while the find runs. The
    // duplicate-events tab stays usable during a find; the events list's item does not.
    EXPECT_EQ(otherTabs(), (std::vector<bool>{true, true, true, false, false}));
    waitForJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 1u);
    EXPECT_TRUE(d.findButton->enabled && d.cleanButton->enabled);
    EXPECT_EQ(otherTabs(), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(listItem.enabled);

    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_TRUE(screenShows("Please backup Calendars before removing.")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // A removal switches the opposite set: the duplicate-events tab's two buttons and item go off,
    // while the events list and All Contacts stay on.
    EXPECT_EQ(otherTabs(), (std::vector<bool>{false, false, false, true, true}));
    waitForJob();
    EXPECT_EQ(otherTabs(), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(listItem.enabled);
    // Three saved less the one duplicate.
    EXPECT_EQ(storedTitles().size(), 2u);
    EXPECT_FALSE(logged("refresh error") || logged("commit error"));
}

// Each case is saved twice, so each gives exactly one entry among the duplicates, and the four
// entries fill rows 1 to 4.
TEST_F(OlderCleanTest, MarkedRowsShowTheFirstAlarmDayAndReversedPriorityImages) {
    auto errands = list("Errands");
    // The detail is the day of an absolute alarm, then ", Repeat" if there is a rule, a line break
    // and the notes. "Plain" has no notes and keeps the bare line break. Without an absolute alarm
    // the detail is empty even when there are notes, as the last two cases show. Priorities 2, 5
    // and 9 give images 1, 2 and 3, and 0 gives none.
    struct Case {
        const char* title;
        NSInteger priority;
        bool absoluteAlarm, relativeAlarm, repeats;
        const char* notes;
        std::string detail;
        const char* image;
    } cases[] = {
        {"Dated", 2, true, false, true, "two\nlines", "2026-05-05, Repeat\ntwo\nlines", "priority1"},
        {"Plain", 5, true, false, false, nullptr, "2026-05-05\n", "priority2"},
        {"Notes only", 9, false, false, false, "a note", "", "priority3"},
        {"Relative", 0, false, true, false, "a note", "", nullptr},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 2; ++i) {
            // Due on 1 May but alarmed on 5 May, so the expected text can only come from the
            // alarm.
            auto r = reminder(errands, c.title, due(2026, 5, 1));
            r->priority = c.priority;
            // Half an hour before midnight: a day worked out in a zone further east would already
            // read 2026-05-06.
            if (c.absoluteAlarm) r->addAlarm(EKAlarm::alarmWithAbsoluteDate(local(2026, 5, 5, 23, 30)));
            if (c.relativeAlarm) r->addAlarm(EKAlarm::alarmWithRelativeOffset(-600));
            if (c.repeats)
                r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
                                                                                              std::nullopt));
            if (c.notes) r->notes = c.notes;
            // Passing false leaves the commit out, so the reminders are saved one by one and
            // committed together afterwards.
            EXPECT_TRUE(store_->saveReminderCommitError(r, false));
        }
    save();
    auto& d = open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 4u);
    for (long r = 1; r <= 4; ++r) {
        auto cell = row(r);
        const std::string title = cell->textLabel()->text();
        const Case* c = nullptr;
        // Rows are matched to cases by title, so the test does not depend on the order in which
        // the duplicates are listed.
        for (const Case& k : cases)
            if (title == k.title) c = &k;
        ASSERT_NE(c, nullptr) << title;
        EXPECT_EQ(cell->detailTextLabel()->text(), c->detail) << title;
        // A cell without an accessory view gives null here, which is what priority 0 expects.
        auto image = std::dynamic_pointer_cast<UIImageView>(cell->accessoryView());
        if (!c->image) {
            EXPECT_EQ(image, nullptr) << title;
            continue;
        }
        ASSERT_NE(image, nullptr) << title;
        // Compares the image objects, not their pixels, and so relies on imageNamed giving the
        // same object for the same name.
        EXPECT_EQ(image->image(), UIImage::imageNamed(c->image)) << title;
    }
}

// Of four reminders, one is removed through another store and one by the screen, which leaves one
// of each title.
TEST_F(OlderCleanTest, RemovalLogsRemindersRemovedElsewhereAndRecreatesNothing) {
    auto errands = list("Errands");
    for (int i = 0; i < 2; ++i) {
        reminder(errands, "A" + std::to_string(i));
        reminder(errands, "A" + std::to_string(i));
    }
    save();
    auto& d = open();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 2u);
    // A second store has its own objects, so removing through it leaves the screen still holding
    // its reminder for something no longer stored.
    auto other = EKEventStore::make();
    auto gone = std::dynamic_pointer_cast<EKReminder>(
        other->calendarItemWithIdentifier(d.duplicatedRemindersArray[0]->calendarItemIdentifier()));
    ASSERT_TRUE(gone);
    d.isRemovingNow = true; // the change reaches the screen during the removal
    ASSERT_TRUE(other->removeReminderCommitError(gone, true));
    waitForJob();
    // Cleared only after the wait, so that the change notice is handled while the flag is still
    // set and the found duplicates stay listed.
    d.isRemovingNow = false;

    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    waitForJob();
    // The vanished reminder fails at its refresh, yet the commit for the other duplicate still
    // succeeds.
    EXPECT_TRUE(logged("refresh error"));
    EXPECT_FALSE(logged("commit error"));
    // A reminder written back by mistake would show up here as a second "A0" or "A1".
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A0", "A1"}));
}

TEST_F(OlderCleanTest, StoreChangesWaitWhileTheAddressBookIsWorkedOn) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    save();
    auto& d = open();
    ASSERT_EQ(d.eventsArray.size(), 1u);
    // Set before the save, so the notice of the new reminder arrives while the flag is on. The
    // count stays at 1 even after the wait.
    app_->isWorkingOnAddressbook = true;
    reminder(errands, "Tea");
    save();
    waitForJob();
    EXPECT_EQ(d.eventsArray.size(), 1u);
    app_->isWorkingOnAddressbook = false;
    // Called by hand once the flag is off; this fetch picks up "Tea", which was saved in the
    // meantime.
    d.storeChanged();
    waitForJob();
    EXPECT_EQ(d.eventsArray.size(), 2u);
}

// Does not use open(), because the system version has to change after the app has started but
// before the screen loads its view.
TEST_F(OlderCleanTest, BeforeVersionSixTheReminderSlotTakesTheEventStore) {
    QuillbookAppDelegate& app = startOlder();
    Device::current().setSystemVersion("5.1");
    // Emptied first, so the store found in the slot below must have been put there by the view's
    // loading.
    app.eventStoreInDelegate_forReminder = nullptr;
    screen = std::make_shared<CleanReminderTableViewController>();
    screen->initWithStyle(UITableViewStylePlain);
    // Asking for the view loads it, and that is the step under test.
    screen->view();
    EXPECT_EQ(app.eventStoreInDelegate_forReminder, QuillbookAppDelegate::sharedEventStoreForEvent());
    EXPECT_NE(app.eventStoreInDelegate_forReminder, QuillbookAppDelegate::sharedEventStoreForReminder());
    EXPECT_TRUE(screenShows("This app does not have access to your Reminder")) << UIAutomation::screenText();
}

} // namespace
