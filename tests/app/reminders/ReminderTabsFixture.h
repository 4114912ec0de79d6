/*
 * Prepares and drives the reminder tabs at a fixed moment, 15:00 on 18 December 2026 in Berlin. A
 * test first fills the store with list() and reminder(), commits with save(), and then opens a tab
 * through openClean() or openList(), which launch the application and wait until it is quiet. The
 * test's store_ and the application's store are separate objects, so the tabs can only show what
 * was committed. Helpers that read a tab go through app_, which start() or the test itself must
 * set first; everyStoredReminder() needs no application at all.
 */
#pragma once
// The application launched on a temporary device with reminder access, and reminder lists
// made in its store before the launch.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "app/Classes/LaunchFixture.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSThread.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_CleanReminderTableViewController.h"
#include "reminders/BV_ReminderListViewController.h"
#include "reminders/BV_SetupFile.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIImage.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITableViewCell.h"

class ReminderTabsTest : public LaunchFixture {
protected:
    // The order matters: the base class comes first, and the zone is set before local() is called,
    // because local() works out the instant through the current calendar. Access is granted before
    // store_ is made.
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        PlatformClock::pin(local(2026, 12, 18, 15, 0));
        store_ = EKEventStore::make();
    }
    // Goes backwards through SetUp: the store is released before the base class ends its device,
    // and the clock stays pinned until that is over.
    void TearDown() override {
        store_.reset();
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    static NSDate local(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    // Without an hour the components name a day only, since hour and minute stay unset: due(2026,
    // 12, 19) has no time, while due(2026, 12, 19, 0) is due at midnight. Minutes passed with a
    // negative hour are ignored. No time zone is set either way.
    static NSDateComponents due(int y, int mo, int d, int h = -1, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d;
        if (h >= 0) c.hour = h, c.minute = mi;
        return c;
    }
    // A reminder list saved in the device's store.
    Ref<EKCalendar> list(const std::string& title) {
        // A list is committed at once, so that it is stored even when no reminder follows.
        auto c = EKCalendar::calendarForEntityTypeEventStore(EKEntityTypeReminder, store_);
        c->title = title;
        EXPECT_TRUE(store_->saveCalendarCommitError(c, true));
        return c;
    }
    Ref<EKReminder> reminder(const Ref<EKCalendar>& in, const std::string& title,
                             std::optional<NSDateComponents> dueDate = std::nullopt) {
        auto r = EKReminder::reminderWithEventStore(store_);
        r->calendar = in;
        r->title = title;
        r->dueDateComponents = dueDate;
        // Saved without a commit, so that many reminders can be written in one go; a test must
        // call save() before anything that reads through another store.
        EXPECT_TRUE(store_->saveReminderCommitError(r, false));
        return r;
    }
    void save() { ASSERT_TRUE(store_->commit()); }
    // Every reminder of the device, read by a store of its own; the result comes to the main
    // thread as the tabs' results do.
    static std::vector<Ref<EKReminder>> everyStoredReminder() {
        auto fresh = EKEventStore::make();
        std::vector<Ref<EKReminder>> out;
        bool done = false;
        fresh->fetchRemindersMatchingPredicateCompletion(fresh->predicateForRemindersInCalendars(std::nullopt),
                                                         [&](std::vector<Ref<EKReminder>> found) {
                                                             // The result is copied into the block, while out and
                                                             // done are written on the main thread, the same
                                                             // thread that polls done below, so they need no
                                                             // lock.
                                                             performSelectorOnMainThread([&, found]() {
                                                                 out = found;
                                                                 done = true;
                                                             }, true);
                                                         });
        runMainLoopUntil([&] { return done; }, 10);
        return out;
    }
    // Sorted, so that a test does not depend on the order of the fetch. Equal titles are all kept:
    // Milk, Bread, Milk gives Bread, Milk, Milk.
    std::vector<std::string> storedTitles() {
        std::vector<std::string> out;
        for (const auto& r : everyStoredReminder()) out.push_back(r->title);
        std::sort(out.begin(), out.end());
        return out;
    }
    static void chooseLists(const std::vector<Ref<EKCalendar>>& lists) {
        std::vector<std::string> ids;
        for (const auto& l : lists) ids.push_back(l->calendarIdentifier());
        ASSERT_TRUE(BV_SetupFile::writeListIdentifiers(
            BV_SetupFile::pathInLibrary(QuillbookAppDelegate::applicationLibraryDirectory()), ids));
    }

    QuillbookAppDelegate& start() {
        QuillbookAppDelegate& app = launch();
        app_ = &app;
        closeWelcome();
        // The process keeps one reminder store for its whole run; each test's device gets one
        // of its own.
        app.eventStoreInDelegate_forReminder = EKEventStore::make();
        return app;
    }
    // The controller is handed out only after settle(), so a test sees the tab with its first
    // fetch finished.
    BV_CleanReminderTableViewController& openClean() {
        QuillbookAppDelegate& app = start();
        EXPECT_TRUE(UIAutomation::tapTab("Delete"));
        settle();
        return *app.theCleanViewController;
    }
    BV_ReminderListViewController& openList() {
        QuillbookAppDelegate& app = start();
        EXPECT_TRUE(UIAutomation::tapTab("ToDo"));
        settle();
        return *app.theReminderListViewController;
    }
    // Until the main queue is empty, no job runs and both tabs show their last fetch.
    void settle() {
        // All conditions must hold in the same check, because a thread that ends may leave work on
        // the main queue, and that work may start another fetch. A controller that does not exist
        // yet counts as not fetching.
        EXPECT_TRUE(runMainLoopUntil([&] {
            auto* clean = app_->theCleanViewController.get();
            auto* list = app_->theReminderListViewController.get();
            return NSThread::runningDetachedThreads() == 0 && NSRunLoop::mainRunLoop().isIdle() &&
                   !(clean && clean->isFetching()) && !(list && list->isFetching());
        }, 30));
    }
    void waitForCleanJob() {
        auto& d = *app_->theCleanViewController;
        // The progress goes first, then settle() waits out the threads and fetches that may still
        // follow it.
        EXPECT_TRUE(runMainLoopUntil([&] { return !d.progressShowing; }, 30));
        settle();
    }
    // Titles come in the order of the controller's array, unsorted, unlike those of
    // storedTitles().
    std::vector<std::string> markedTitles() {
        std::vector<std::string> out;
        for (const auto& r : app_->theCleanViewController->duplicatedRemindersArray) out.push_back(r->title);
        return out;
    }
    // Asks the controller directly for the cell in section 0, so the row need not be scrolled into
    // view.
    Ref<UITableViewCell> cleanCell(long row) {
        auto& d = *app_->theCleanViewController;
        return d.tableViewCellForRowAtIndexPath(*d.tableView(), NSIndexPath::indexPathForRowInSection(row, 0));
    }
    // Section headers and the titles of their rows, as the list tab's table shows them.
    std::vector<std::pair<std::string, std::vector<std::string>>> listSections() {
        auto& l = *app_->theReminderListViewController;
        UITableView& t = *l.tableView();
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (long s = 0; s < l.numberOfSectionsInTableView(t); ++s) {
            std::vector<std::string> rows;
            for (long r = 0; r < l.tableViewNumberOfRowsInSection(t, s); ++r)
                rows.push_back(l.reminderAt(t, NSIndexPath::indexPathForRowInSection(r, s))->title);
            // A section without a header gets an empty string and one without rows an empty
            // vector, so the positions in the result match the table's section numbers.
            out.push_back({l.tableViewTitleForHeaderInSection(t, s).value_or(""), rows});
        }
        return out;
    }

    Ref<EKEventStore> store_;
    // Not owned. Null until the launch, and settle() dereferences it, so it must be set before the
    // first wait.
    QuillbookAppDelegate* app_ = nullptr;
};
