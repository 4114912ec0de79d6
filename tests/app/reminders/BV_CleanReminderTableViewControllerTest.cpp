// The duplicate-reminders tab as a person uses it: Find, the list of marked reminders, Remove.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "uikit/UIImageView.h"
#include "uikit/UITabBarItem.h"

namespace {

using CleanTabTest = ReminderTabsTest;

// The three spellings of "Milk" differ in case, in a trailing blank and in their list, yet the
// scan takes them as alike. Two are marked and one stays, so with "Bread" two of the four
// reminders are left. Which spelling survives depends on the fetch order, so beyond the counts
// only "Bread" is checked by name.
TEST_F(CleanTabTest, FindMarksDuplicatesAcrossEveryListAndRemoveTakesThemAway) {
    auto errands = list("Errands");
    auto work = list("Work");
    reminder(errands, "Milk");
    reminder(work, "milk ");
    reminder(errands, "MILK");
    reminder(work, "Bread");
    save();
    auto& d = openClean();
    EXPECT_EQ(cleanCell(0)->textLabel()->text(), "Reminders : 4");
    EXPECT_EQ(cleanCell(0)->detailTextLabel()->text(), "");
    EXPECT_EQ(d.navigationItem()->title, "Duplicates");

    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    // Checked before waitForCleanJob() lets the job finish: both buttons and the other tab must be
    // locked meanwhile. The || makes this fail if either button is still enabled.
    EXPECT_FALSE(d.findButton->enabled || d.cleanButton->enabled);
    EXPECT_FALSE(app_->theReminderListViewController->tabBarItem()->enabled);
    waitForCleanJob();
    EXPECT_EQ(d.typeOfWork, 1);
    // Of the three alike, the first and the third in fetch order.
    ASSERT_EQ(markedTitles().size(), 2u);
    EXPECT_EQ(cleanCell(0)->detailTextLabel()->text(), "Duplicate Reminders : 2");
    EXPECT_TRUE(d.findButton->enabled && d.cleanButton->enabled);
    EXPECT_TRUE(app_->theReminderListViewController->tabBarItem()->enabled);
    EXPECT_TRUE(screenShows("Duplicate Reminders : 2"));

    // Registered after Find and before Remove, so that the count is about the removal and not
    // about the setup.
    int notifications = 0;
    NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, nullptr,
                                                      [&](const NSNotification&) { ++notifications; });
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_TRUE(screenShows("Please backup Reminders before removing."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    waitForCleanJob();
    // The block refers to the local counter, so it must be unregistered before the counter goes
    // out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(d.typeOfWork, 2);
    EXPECT_TRUE(d.duplicatedRemindersArray.empty());
    const std::vector<std::string> left = storedTitles();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], "Bread");
    // One commit: each store object of the process hears of it once.
    EXPECT_GE(notifications, 1);
    EXPECT_LE(notifications, 3);
    EXPECT_EQ(cleanCell(0)->textLabel()->text(), "Reminders : 2");
}

// A marked reminder of a subscribed list cannot go: the plain copy goes, one alert names the
// rest, and the summary row counts what is left.
TEST_F(CleanTabTest, RemoveNamesTheRemindersThatStayed) {
    // Each list holds one pair, so Find marks one "Milk" and one "Match". Only the "Milk" can go:
    // 4 reminders less 1 gives the 3 expected in the store and in the summary row.
    auto errands = list("Errands");
    auto feed = list("Feed");
    reminder(errands, "Milk");
    reminder(errands, "Milk");
    reminder(feed, "Match");
    reminder(feed, "Match");
    save();
    feed->subscribed_ = true; // as a subscription makes it
    ASSERT_TRUE(store_->saveCalendarCommitError(feed, true));
    auto& d = openClean();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    ASSERT_EQ(markedTitles().size(), 2u);
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    waitForCleanJob();
    EXPECT_TRUE(screenShows("Not Everything Was Removed"));
    EXPECT_TRUE(screenShows("1 reminder of the subscribed list \"Feed\" cannot be removed here: import the feed again "
                            "to refresh it"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    // One OK must clear the screen; a further alert, such as one per reminder, would still be on
    // the stack here.
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
    EXPECT_EQ(storedTitles().size(), 3u);
    // The marks are emptied although the marked "Match" is still stored: a reminder that could not
    // be removed does not stay marked.
    EXPECT_TRUE(d.duplicatedRemindersArray.empty());
    EXPECT_EQ(cleanCell(0)->textLabel()->text(), "Reminders : 3");
}

// With no reminders the summary row stays but its texts are empty, hence the single row at the
// end. Remove must stop before its backup question when nothing is marked.
TEST_F(CleanTabTest, RemoveWithNothingMarkedDoesNothing) {
    auto& d = openClean();
    EXPECT_EQ(cleanCell(0)->textLabel()->text(), "");
    EXPECT_EQ(cleanCell(0)->detailTextLabel()->text(), "");
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_EQ(UIOverlayStack::top(), nullptr);
    EXPECT_EQ(d.tableViewNumberOfRowsInSection(*d.tableView(), 0), 1);
}

TEST_F(CleanTabTest, RowsShowStateImagesAndHeights) {
    auto errands = list("Errands");
    // Makes two reminders that agree in all the given values, so each call adds one pair, of which
    // Find marks one: four calls, four marked rows. The title carries the priority, which keeps
    // the pairs apart and identifies the rows later. The saves pass false for the commit and leave
    // it to save() below.
    auto make = [&](NSInteger priority, bool alarm, bool notes, bool repeats, bool completed) {
        for (int i = 0; i < 2; ++i) {
            auto r = reminder(errands, "Task " + std::to_string(priority), due(2026, 5, 5, 9, 30));
            r->priority = priority;
            if (alarm) r->addAlarm(EKAlarm::alarmWithRelativeOffset(-600));
            if (notes) r->notes = "two\nlines";
            if (repeats)
                r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1,
                                                                                              std::nullopt));
            if (completed) r->setCompletionDate(local(2026, 5, 6, 10));
            EXPECT_TRUE(store_->saveReminderCommitError(r, false));
        }
    };
    make(2, true, true, false, true);
    make(5, false, false, true, false);
    make(9, false, false, false, false);
    make(0, false, false, false, false);
    save();
    auto& d = openClean();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 4u);
    struct Row {
        std::string title, image, accessory;
        CGFloat height;
    };
    std::vector<Row> rows;
    // Row 0 is the summary, so the marked reminders take rows 1 to 4.
    for (long row = 1; row <= 4; ++row) {
        auto cell = cleanCell(row);
        // The cast gives null for a missing accessory view or one of another kind; such a row is
        // recorded with an empty image name.
        auto accessory = std::dynamic_pointer_cast<UIImageView>(cell->accessoryView());
        rows.push_back({cell->textLabel()->text(), cell->imageView()->image() ? cell->imageView()->image()->name() : "",
                        accessory && accessory->image() ? accessory->image()->name() : "",
                        d.tableViewHeightForRowAtIndexPath(*d.tableView(), NSIndexPath::indexPathForRowInSection(row, 0))});
    }
    // Sorting by title makes the checks independent of the fetch order: "Task 0", "Task 2", "Task
    // 5" and "Task 9" land at indexes 0 to 3.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.title < b.title; });
    EXPECT_EQ(rows[0].accessory, "");
    EXPECT_EQ(rows[1].image, "Alpha-CheckboxDone-N");
    EXPECT_EQ(rows[1].accessory, "priority3");
    // The heights follow what a row has to show besides its due date: "Task 2" with an alarm and
    // two-line notes takes 68, the repeating "Task 5" 56, and "Task 9" with nothing more 44.
    EXPECT_EQ(rows[1].height, 68);
    EXPECT_EQ(rows[2].image, "Alpha-CheckboxInactive-N");
    EXPECT_EQ(rows[2].accessory, "priority2");
    EXPECT_EQ(rows[2].height, 56);
    EXPECT_EQ(rows[3].accessory, "priority1");
    EXPECT_EQ(rows[3].height, 44);
    // Zero is UIKit's value for no line limit, so details of several lines are not cut to one.
    EXPECT_EQ(cleanCell(1)->detailTextLabel()->numberOfLines, 0);
}

TEST_F(CleanTabTest, ChangesDuringAJobWaitForItsEnd) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    reminder(errands, "Milk");
    save();
    auto& d = openClean();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 1u);

    // While a job shows its progress, a change neither refetches nor empties the marks.
    d.progressShowing = true;
    reminder(errands, "Eggs");
    save();
    // The change is handed over directly and checked without settle(): the array must still hold
    // the two old reminders although the store now has three.
    d.storeChanged();
    EXPECT_EQ(d.duplicatedRemindersArray.size(), 1u);
    EXPECT_EQ(d.eventsArray.size(), 2u);
    // At the job's end it is applied.
    d.action();
    settle();
    EXPECT_TRUE(d.duplicatedRemindersArray.empty());
    EXPECT_EQ(d.eventsArray.size(), 3u);

    // While idle a change empties the marks and refetches at once.
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 1u);
    reminder(errands, "Tea");
    save();
    settle();
    EXPECT_TRUE(d.duplicatedRemindersArray.empty());
    EXPECT_EQ(d.eventsArray.size(), 4u);
}

TEST_F(CleanTabTest, RemovalSkipsRemindersDeletedElsewhereAndStopsAtAMemoryWarning) {
    auto errands = list("Errands");
    for (int i = 0; i < 3; ++i) {
        reminder(errands, "A" + std::to_string(i));
        reminder(errands, "A" + std::to_string(i));
    }
    save();
    auto& d = openClean();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 3u);
    // Another store removes the first marked reminder meanwhile.
    auto other = EKEventStore::make();
    // The lookup goes through the other store, so the removal acts on that store's own object and
    // leaves the one held in the marks untouched.
    auto gone = std::dynamic_pointer_cast<EKReminder>(
        other->calendarItemWithIdentifier(d.duplicatedRemindersArray[0]->calendarItemIdentifier()));
    ASSERT_TRUE(gone);
    ASSERT_TRUE(other->removeReminderCommitError(gone, true));
    // With this flag set, settle() delivers the change without emptying the marks, so the list
    // still holds the deleted reminder when Remove starts.
    d.isRemovingNow = true; // the change arrives during the removal below
    settle();
    d.isRemovingNow = false;
    ASSERT_EQ(d.duplicatedRemindersArray.size(), 3u);

    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    waitForCleanJob();
    // Of six reminders the other store took one and this removal takes two. The stale mark must
    // neither stop the run nor cost a title its last copy, so one of each title is left.
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A0", "A1", "A2"}));
}

TEST_F(CleanTabTest, FindWithoutAccessAsksWarnsAfterARefusalAndFindsNothing) {
    // Must precede openClean(), because loading the tab already reads the access status and asks.
    Device::current().setAccessStatus("reminders", AccessStatus::NotDetermined);
    auto& d = openClean();
    // Loading the tab warns and asks.
    EXPECT_TRUE(screenShows("App needs permission to access your Reminders."));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    settle();
    // Without a host to show it, the platform's prompt answers with its first button, a refusal.
    EXPECT_NE(EKEventStore::authorizationStatusForEntityType(EKEntityTypeReminder), EKAuthorizationStatusAuthorized);
    settle();
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    waitForCleanJob();
    EXPECT_TRUE(d.duplicatedRemindersArray.empty());
    // Finding nothing for want of access must still end the job and unlock the button.
    EXPECT_TRUE(d.findButton->enabled);
    // The refusal comes back on another thread; the warning follows it on the main queue.
    EXPECT_TRUE(runMainLoopUntil([] { return screenShows("App needs permission to access your Reminders."); }, 10));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
}

TEST_F(CleanTabTest, FindDuringAFetchScansWhatTheFetchBrings) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    reminder(errands, "Milk");
    save();
    auto& d = openClean();
    d.retrieveAllReminders(); // as a store change does
    // Makes sure that the fetch is really under way; otherwise the tap below would test an
    // ordinary Find.
    ASSERT_TRUE(d.isFetching());
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    EXPECT_FALSE(d.findButton->enabled);
    // Waits for the fetch and for the scan after it. The end of the fetch alone would not do, as
    // the marks are set only by the scan.
    EXPECT_TRUE(runMainLoopUntil([&] { return !d.isFetching() && !d.progressShowing && d.findButton->enabled; }, 30));
    settle();
    EXPECT_EQ(d.duplicatedRemindersArray.size(), 1u);
}

} // namespace
