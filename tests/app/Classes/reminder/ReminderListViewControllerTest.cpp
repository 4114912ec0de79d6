// The older reminder list, made directly in a navigation controller over the tabs: its sections
// by the moment of the due date, its bars, the hand-over list, the delete job, the "Test"
// composer and its log lines.
#include <gtest/gtest.h>
#include <map>
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "reminders/BV_MoveEventTableViewController.h"
#include "Classes/reminder/CalendarLayout.h"
#include "Classes/reminder/ReminderListViewController.h"
#include "app/Classes/reminder/OlderReminderFixture.h"
#include "uikit/UITabBarItem.h"

namespace {

using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Drives the older reminder list against a real store. Tests that need reminders save them first;
// then open() builds the screen and waits for its fetch to settle. The helpers ask the controller
// for its sections, toolbar and cells, so the expectations speak of titles, order and enabled
// buttons. What the list hands to other screens is read from `selectedReminders` in the app
// delegate, which the tests follow through taps, jobs and "All". Removals made through a second
// store reach the list by the store's change, so a test waits with waitForList() before it reads
// the new sections.
class OlderListTest : public OlderReminderTest {
protected:
    ReminderListViewController& open() {
        startOlder();
        // Asking for the view loads it. The delete test reads `findButton` and `cleanButton` of
        // this screen, though it never brings the screen up itself.
        app_->theEventTableViewController->view();
        screen = std::make_shared<ReminderListViewController>();
        screen->initWithStyle(UITableViewStylePlain);
        nav = show(screen);
        waitForList();
        return *screen;
    }
    // Waits until four things hold at the same moment: no progress shown, no fetch, no detached
    // thread and an idle main loop. One of them alone could hold between two steps, for instance
    // when a thread has ended but its result is still queued on the main loop. Running into the
    // limit of 30 fails the expectation but does not stop the test.
    void waitForList() {
        EXPECT_TRUE(runMainLoopUntil([&] {
            return !screen->progressShowing && !screen->isFetching() && NSThread::runningDetachedThreads() == 0 &&
                   NSRunLoop::mainRunLoop().isIdle();
        }, 30));
    }
    // Reads the sections through the controller's own data source methods, not from visible cells,
    // so rows off the screen count too. A section without a header title reads as an empty string.
    Sections sections() {
        UITableView& t = *screen->tableView();
        Sections out;
        for (long s = 0; s < screen->numberOfSectionsInTableView(t); ++s) {
            std::vector<std::string> rows;
            for (long r = 0; r < screen->tableViewNumberOfRowsInSection(t, s); ++r)
                rows.push_back(screen->reminderAt(t, NSIndexPath::indexPathForRowInSection(r, s))->title);
            out.push_back({screen->tableViewTitleForHeaderInSection(t, s).value_or(""), rows});
        }
        return out;
    }
    // Items without a title are left out, so the indices count titled buttons: 0 is "Copy/Paste",
    // 1 "Delete" and 2 "Move", whatever stands between them in the bar.
    std::vector<std::pair<std::string, bool>> toolbar() {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& item : screen->toolbarItems())
            if (item->title) out.push_back({*item->title, item->enabled});
        return out;
    }
    // The section comes first here, the row first in `indexPathForRowInSection`. The result is
    // null when the cell is of another class.
    Ref<BV_ReminderListCell> cell(long section, long row) {
        return std::dynamic_pointer_cast<BV_ReminderListCell>(
            screen->tableViewCellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRowInSection(row, section)));
    }
    Ref<ReminderListViewController> screen;
    Ref<UINavigationController> nav;
};

// Completion decides before the date, and the moment decides before the day: "done" was due on 1
// December yet is completed, not past due. 8:00 on the 18th lies before 15:00 and is past due,
// 17:00 is upcoming. The 18th without a time also counts as past due, while a reminder with no due
// date at all goes under "today".
TEST_F(OlderListTest, SectionsSplitAtNowKeepTheFetchedOrderAndListTodayFirst) {
    // Seen at 15:00 on 18 December.
    struct Case {
        const char* title;
        std::optional<NSDateComponents> due;
        bool completed;
    } cases[] = {
        {"late morning", due(2026, 12, 18, 8, 0), false},
        {"tomorrow", due(2026, 12, 19, 9, 0), false},
        {"undated", std::nullopt, false},
        {"this evening", due(2026, 12, 18, 17, 0), false},
        {"done", due(2026, 12, 1), true},
        {"last week", due(2026, 12, 11, 9, 0), false},
        {"earlier today, undated day", due(2026, 12, 18), false},
    };
    auto errands = list("Errands");
    for (const Case& c : cases) {
        auto r = reminder(errands, c.title, c.due);
        r->setCompleted(c.completed);
        // The false puts off the commit, so the seven reminders go to the store together with
        // save().
        EXPECT_TRUE(store_->saveReminderCommitError(r, false));
    }
    save();
    auto& l = open();
    ASSERT_EQ(l.eventsArray.size(), 7u);
    // Sections hold the fetched order, whatever it is.
    std::map<std::string, std::string> sectionOf = {
        {"late morning", "pastDue"}, {"tomorrow", "upcoming"}, {"undated", "today"}, {"this evening", "upcoming"},
        {"done", "completed"}, {"last week", "pastDue"}, {"earlier today, undated day", "pastDue"}};
    // The order of these four entries is part of the expectation, since the comparison below is
    // between vectors. It differs from the order of time: past due comes third, after completed.
    Sections expected = {{"today", {}}, {"completed", {}}, {"pastDue", {}}, {"upcoming", {}}};
    // Walks the reminders as fetched and files each title under its section, so the order within a
    // section is checked without assuming how the fetch sorts.
    for (const auto& r : l.eventsArray)
        for (auto& [key, rows] : expected)
            if (key == sectionOf[r->title]) rows.push_back(r->title);
    EXPECT_EQ(sections(), expected);
    EXPECT_EQ(l.title(), "Reminder");
    // Section 2 is past due, and its first row is whichever of three reminders was fetched first.
    // So the check is on the length alone: ten characters, a date without a time.
    EXPECT_EQ(cell(2, 0)->dueDateLabel->text().size(), std::string("2026-12-18").size());
}

// Sections without rows are not listed: one past due reminder gives exactly one section, and after
// its removal there are none, not four empty ones.
TEST_F(OlderListTest, OneReminderOrNoneRegroupsLikeAnyFetch) {
    auto errands = list("Errands");
    auto only = reminder(errands, "Only", due(2026, 12, 18, 8, 0));
    save();
    auto& l = open();
    EXPECT_EQ(sections(), (Sections{{"pastDue", {"Only"}}}));
    // A second store plays the part of another program. It looks up its own object by identifier,
    // because an EventKit item belongs to the store that fetched it and cannot be removed through
    // another.
    auto other = EKEventStore::make();
    ASSERT_TRUE(other->removeReminderCommitError(
        std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(only->calendarItemIdentifier())), true));
    // Nothing tells the list to reload; the wait gives the store's change time to arrive and the
    // new fetch time to end.
    waitForList();
    EXPECT_TRUE(sections().empty());
    EXPECT_TRUE(l.eventsArray.empty());
}

// Outside edit mode the three buttons that work on a selection are disabled, while "All" and
// "Test" are enabled. Selecting rows in edit mode enables the three and fills the hand-over list.
TEST_F(OlderListTest, BarsAndEditMode) {
    auto errands = list("Errands");
    reminder(errands, "A", due(2026, 12, 18, 16, 0));
    reminder(errands, "B", due(2026, 12, 18, 17, 0));
    save();
    auto& l = open();
    ASSERT_EQ(l.navigationItem()->rightBarButtonItems.size(), 2u);
    // Checked with an ASSERT because the next line dereferences the image.
    ASSERT_NE(l.navigationItem()->rightBarButtonItems[1]->image, nullptr);
    EXPECT_EQ(l.navigationItem()->rightBarButtonItems[1]->image->name(), "movecal.png");
    // The image button without a title reads by its image's name, and a tap by that name reaches it.
    EXPECT_NE(UIAutomation::screenText().find("| Edit | movecal.png\n"), std::string::npos)
        << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapButton("movecal.png"));
    EXPECT_EQ(nav->topViewController()->title(), "Date");
    ASSERT_TRUE(UIAutomation::goBack());
    EXPECT_FALSE(l.navigationItem()->leftBarButtonItem());
    EXPECT_FALSE(l.theSearchBar);
    EXPECT_EQ(toolbar(), (std::vector<std::pair<std::string, bool>>{
                             {"Copy/Paste", false}, {"Delete", false}, {"Move", false}, {"All", true}, {"Test", true}}));
    ASSERT_TRUE(UIAutomation::toggleEditing());
    EXPECT_FALSE(nav->isToolbarHidden());
    EXPECT_FALSE(cell(0, 0)->completeButton->isHidden());
    EXPECT_EQ(cell(0, 0)->selectionStyle, UITableViewCellSelectionStyleBlue);

    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_EQ(app_->selectedReminders.size(), 2u);
    EXPECT_TRUE(toolbar()[0].second && toolbar()[1].second && toolbar()[2].second);
    // In edit mode a second tap on a selected row takes it back: A and B were handed over, A is
    // tapped again, and B remains.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_EQ(app_->selectedReminders.size(), 1u);
    EXPECT_EQ(app_->selectedReminders[0]->title, "B");
    // "All" selects every row and leaves the hand-over list as it was.
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    EXPECT_EQ(l.tableView()->indexPathsForSelectedRows().size(), 2u);
    EXPECT_EQ(app_->selectedReminders.size(), 1u);
}

// Outside edit mode a tap replaces what was handed over instead of adding to it: after A and then
// B the list holds B, not both.
TEST_F(OlderListTest, ASecondRowTapLeavesOneReminderHandedOver) {
    auto errands = list("Errands");
    reminder(errands, "A", due(2026, 12, 18, 16, 0));
    reminder(errands, "B", due(2026, 12, 18, 17, 0));
    save();
    open();
    for (long row : {0, 1}) {
        ASSERT_TRUE(UIAutomation::tapRow(0, row));
        waitForList();
        ASSERT_EQ(app_->selectedReminders.size(), 1u);
        EXPECT_EQ(app_->selectedReminders[0]->title, row == 0 ? "A" : "B");
        ASSERT_NE(screen->presentedViewController(), nullptr);
        // The screen the tap presented has to go before the next round, or it would cover the list
        // and the second row could not be tapped. Dismissing it leaves the reminder handed over;
        // the second tap is what replaces it.
        screen->dismissViewControllerAnimatedCompletion(false);
        waitForList();
    }
}

// Three reminders share one due moment. Rows 0 and 2 are deleted together, which leaves B, the
// middle one, in the store and in the list.
TEST_F(OlderListTest, DeleteRemovesAtOnceAndSwitchesTheDuplicateEventsTab) {
    auto errands = list("Errands");
    for (const char* t : {"A", "B", "C"}) reminder(errands, t, due(2026, 12, 18, 16, 0));
    save();
    auto& l = open();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapRow(0, 2));
    auto& events = *app_->theEventTableViewController;
    ASSERT_TRUE(UIAutomation::tapBarButton("Delete"));
    EXPECT_EQ(UIOverlayStack::top(), nullptr); // no confirmation
    // Read straight after the tap, before waitForList() lets the job finish. The `||` inside
    // EXPECT_FALSE demands that all three controls are off; after the wait, the `&&` demands that
    // all three are on again.
    EXPECT_FALSE(events.tabBarItem()->enabled || events.findButton->enabled || events.cleanButton->enabled);
    EXPECT_TRUE(app_->theCleanViewController->tabBarItem()->enabled);
    waitForList();
    // The job's number stays readable after the job has ended. Copy and move leave 10 and 11 in
    // the same field, as the next test shows.
    EXPECT_EQ(l.typeOfWork, 9);
    EXPECT_TRUE(events.tabBarItem()->enabled && events.findButton->enabled && events.cleanButton->enabled);
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"B"}));
    // The store's change brings the list up to date.
    EXPECT_EQ(sections(), (Sections{{"upcoming", {"B"}}}));
    EXPECT_TRUE(log.empty());
}

// The reminder carries a priority, a fixed alarm and a daily rule, so the test can tell what each
// job takes along. Both take the alarm and the rule as new objects; the move keeps priority 5, and
// the copy starts at 0.
TEST_F(OlderListTest, CopyAndMoveGoThroughTheEventsSetUpScreen) {
    auto errands = list("Errands");
    auto r = reminder(errands, "Passport", due(2026, 12, 18, 16, 0));
    r->priority = 5;
    r->addAlarm(EKAlarm::alarmWithAbsoluteDate(local(2026, 12, 18, 12)));
    r->addRecurrenceRule(EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(EKRecurrenceFrequencyDaily, 1, std::nullopt));
    ASSERT_TRUE(store_->saveReminderCommitError(r, true));
    auto& l = open();
    struct Case {
        const char* button;
        const char* title;
        int job;
        NSInteger priority;
    } cases[] = {{"Copy/Paste", "Paste Reminder", 10, 0}, {"Move", "Move Reminder", 11, 5}};
    // The order of the cases matters: the copy leaves two reminders, one of them is removed, and
    // the move then starts from a single one at row 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The second round may find the list still in edit mode, and toggling then would switch it
        // off.
        if (!l.isEditing()) {
            ASSERT_TRUE(UIAutomation::toggleEditing());
        }
        ASSERT_TRUE(UIAutomation::tapRow(0, 0));
        // A Ref of its own, because `eventsArray` is filled anew after the job and the source is
        // still needed for the comparisons.
        const Ref<EKReminder> source = l.eventsArray.at(0);
        ASSERT_TRUE(UIAutomation::tapBarButton(c.button));
        waitForList();
        auto* setUpNav = dynamic_cast<UINavigationController*>(nav->presentedViewController());
        ASSERT_NE(setUpNav, nullptr);
        auto* setUp = dynamic_cast<MoveEventTableViewController*>(setUpNav->topViewController());
        ASSERT_NE(setUp, nullptr);
        // The cast above would also accept the BV_ class if it derives from this one, so a second
        // cast rules it out.
        EXPECT_EQ(dynamic_cast<BV_MoveEventTableViewController*>(setUp), nullptr);
        EXPECT_TRUE(setUp->isForReminder);
        EXPECT_EQ(setUp->title(), c.title);
        EXPECT_EQ(setUp->nibName().value_or(""), "MoveEventTableViewController");
        ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
        waitForList();
        EXPECT_EQ(l.typeOfWork, c.job);
        waitForList();
        Ref<EKReminder> made;
        // For a copy, the new reminder is the one whose identifier differs from the source's.
        for (const auto& s : l.eventsArray)
            if (s->calendarItemIdentifier() != source->calendarItemIdentifier()) made = s;
        // After a move exactly one reminder may be left, and that one is the result. Any other
        // number gives null and stops the test at the next line.
        if (c.job == 11) made = l.eventsArray.size() == 1 ? l.eventsArray[0] : nullptr;
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->priority, c.priority);
        ASSERT_EQ(made->alarms().size(), 1u);
        // Compares pointers, not contents: the result must own a separate alarm, although its date
        // is the same noon. The rule is compared likewise below.
        EXPECT_NE(made->alarms()[0], source->alarms()[0]);
        EXPECT_EQ(made->alarms()[0]->absoluteDate, local(2026, 12, 18, 12));
        ASSERT_EQ(made->recurrenceRules().size(), 1u);
        EXPECT_NE(made->recurrenceRules()[0], source->recurrenceRules()[0]);
        if (c.job == 10) {
            // Keep one of the two for the move.
            auto other = EKEventStore::make();
            ASSERT_TRUE(other->removeReminderCommitError(
                std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(made->calendarItemIdentifier())), true));
            waitForList();
            ASSERT_EQ(l.eventsArray.size(), 1u);
        }
    }
}

// The list is the calendar's delegate. Picking a day is played by calling the delegate directly,
// and its one visible effect here is a single log line.
TEST_F(OlderListTest, TheCalendarButtonPushesTheOlderMonthCalendarWhoseDayIsLogged) {
    auto& l = open();
    const Ref<UIBarButtonItem> button = l.navigationItem()->rightBarButtonItems.at(1);
    ASSERT_TRUE(button->action);
    button->action(button.get());
    waitForList();
    auto* calendar = dynamic_cast<MyDateCalendarViewController*>(nav->topViewController());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->title(), "Date");
    EXPECT_EQ(calendar->usage, MonthCalendarViewController::kUsagePickDay);
    EXPECT_NE(dynamic_cast<CalendarLayout*>(calendar->collectionViewLayout().get()), nullptr);
    // The cast turns the list into its delegate base, so that both sides point to the same part of
    // the object.
    ASSERT_EQ(calendar->theDelegate.get(), static_cast<MyDateCalendarViewControllerDelegate*>(&l));
    calendar->theDelegate->selectDateDidFinishSelectedDate(*calendar, local(2026, 12, 24, 12));
    ASSERT_EQ(log.size(), 1u);
    // `rfind` with position 0 matches only at the start, so this is a prefix check; what follows
    // the day in the line is left open.
    EXPECT_EQ(log.at(0).rfind("selected date: 2026-12-24", 0), 0u) << log.at(0);
}

// The composer's answer is logged and nothing else happens on the screen: the composer stays up
// and has presented nothing over itself. The test therefore dismisses it by hand.
TEST_F(OlderListTest, TestPresentsTheComposerOnceAndItsAnswerIsLogged) {
    auto& l = open();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::tapBarButton("Test"));
    waitForList();
    auto* composer = dynamic_cast<MySMSComposeViewController*>(l.presentedViewController());
    ASSERT_NE(composer, nullptr);
    ASSERT_NE(composer->theDelegate, nullptr);
    composer->theDelegate->addGroupContactsDidFinishAddedGroups(*composer, {});
    waitForList();
    EXPECT_TRUE(logged("MySMSComposeViewControllerDelegate"));
    EXPECT_EQ(l.presentedViewController(), composer);
    EXPECT_EQ(composer->presentedViewController(), nullptr);
    l.dismissViewControllerAnimatedCompletion(false);
    waitForList();
}

// Two paths save a reminder that another store has removed: the "Complete" button in the row and
// the editor's delegate call. Each must log the failure, and neither may bring the reminder back.
TEST_F(OlderListTest, SavesOfRemindersRemovedElsewhereAreLoggedAndRecreateNothing) {
    auto errands = list("Errands");
    auto milk = reminder(errands, "Milk", due(2026, 12, 18, 16, 0));
    save();
    auto& l = open();
    // Keeps the reminder alive for the second path, when the list has already dropped it from
    // `eventsArray`.
    Ref<EKReminder> shown = l.eventsArray.at(0);
    auto other = EKEventStore::make();
    l.tableView()->reloadData();
    ASSERT_TRUE(other->removeReminderCommitError(
        std::dynamic_pointer_cast<EKReminder>(other->calendarItemWithIdentifier(milk->calendarItemIdentifier())), true));
    // There is no wait between the removal and this tap, so the row still stands for a reminder
    // the store no longer has.
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "Complete"));
    waitForList();
    EXPECT_TRUE(logged("save error"));
    BV_MyReminderEditViewController editor;
    // Without this the line from the first path would still be there, and the check after the
    // delegate call would prove nothing.
    log.clear();
    l.editReminderDidFinishReminder(editor, shown);
    EXPECT_TRUE(logged("save error"));
    EXPECT_TRUE(storedTitles().empty());
}

// Milk is in the store, so an empty list shows that access was refused and not that there was
// nothing to fetch. Access is withdrawn after save() and before open(), which launches the
// application. The toolbar keeps its five buttons.
TEST_F(OlderListTest, WithoutAccessItWarnsAndStaysEmpty) {
    auto errands = list("Errands");
    reminder(errands, "Milk");
    save();
    Device::current().setAccessStatus("reminders", AccessStatus::Denied);
    auto& l = open();
    EXPECT_TRUE(screenShows("This app does not have access to your Reminder")) << UIAutomation::screenText();
    EXPECT_TRUE(l.eventsArray.empty());
    EXPECT_EQ(toolbar().size(), 5u);
}

} // namespace
