// The reminder list tab: the chosen lists, the sections, edit mode and its tool bar, the check
// box and the delete job.
#include <gtest/gtest.h>
#include "app/reminders/ReminderTabsFixture.h"
#include "reminders/BV_ListViewController.h"
#include "reminders/BV_ReminderRemoval.h"
#include "reminders/BV_ReminderTabs.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITabBarItem.h"

namespace {

using ListTabTest = ReminderTabsTest;
using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Items without a title are skipped, and of two items with the same title the later one counts.
// The map is returned by value, so asking it for a title with [] gives false when there is no such
// button. Compare the whole map, as the edit mode test does, to show that the buttons exist.
std::map<std::string, bool> toolbarEnabled(BV_ReminderListViewController& l) {
    std::map<std::string, bool> out;
    for (const auto& item : l.toolbarItems())
        if (item->title) out[*item->title] = item->enabled;
    return out;
}

TEST_F(ListTabTest, FirstLaunchListsNothingUntilListsAreChosen) {
    auto errands = list("Errands");
    auto work = list("Work");
    reminder(errands, "Call Anna", due(2026, 12, 17, 9, 0));
    reminder(work, "Report", due(2026, 12, 18, 8, 0));
    reminder(errands, "Undated");
    reminder(work, "Trip", due(2026, 12, 24));
    auto done = reminder(errands, "Paid");
    // Only the completion date is set here, and that is enough to put the reminder under
    // "Completed" below.
    done->setCompletionDate(local(2026, 12, 1));
    ASSERT_TRUE(store_->saveReminderCommitError(done, false));
    save();
    openList();
    EXPECT_TRUE(listSections().empty());
    EXPECT_TRUE(screenShows("List"));

    ASSERT_TRUE(UIAutomation::tapBarButton("List"));
    EXPECT_TRUE(screenShows("Show All Reminders"));
    // The first row switches all lists at once, and its title names what the next tap will do:
    // after "Show All Reminders" is tapped it reads "Hide All Reminders". The list itself follows
    // after Done.
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_TRUE(screenShows("Hide All Reminders"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    // Sections come in this fixed order, and the undated reminder stands behind the dated one
    // within "Today".
    EXPECT_EQ(listSections(), (Sections{{"Past due", {"Call Anna"}},
                                        {"Today", {"Report", "Undated"}},
                                        {"Upcoming", {"Trip"}},
                                        {"Completed", {"Paid"}}}));
    const auto path = BV_SetupFile::pathInLibrary(QuillbookAppDelegate::applicationLibraryDirectory());
    const std::vector<std::string> ids = BV_SetupFile::readListIdentifiers(path);
    // The file holds one identifier for each reminder list in the store, not only for the two
    // lists made here, so the expected count is taken from the store.
    EXPECT_EQ(ids.size(), store_->calendarsForEntityType(EKEntityTypeReminder).size());

    // Unticking everything and Done shows nothing but leaves the file.
    ASSERT_TRUE(UIAutomation::tapBarButton("List"));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0)); // the file ticks all, but the row starts as "Show"
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    EXPECT_TRUE(screenShows("Show All Reminders"));
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_TRUE(listSections().empty());
    // An empty choice empties the screen but is not written. The identifiers saved before are
    // still there, and they are what a launch reads.
    EXPECT_EQ(BV_SetupFile::readListIdentifiers(path), ids);
}

TEST_F(ListTabTest, TheFileChoosesAtLaunchAndUnknownListsAreDropped) {
    auto errands = list("Errands");
    auto work = list("Work");
    reminder(errands, "Milk");
    reminder(work, "Report");
    save();
    const auto path = BV_SetupFile::pathInLibrary(QuillbookAppDelegate::applicationLibraryDirectory());
    // The file must be written before openList(), because the choice is read when the list starts.
    // Errands is not in it, so Milk must not show, and "deleted-list" matches no list in the
    // store.
    ASSERT_TRUE(BV_SetupFile::writeListIdentifiers(path, {"deleted-list", work->calendarIdentifier()}));
    openList();
    EXPECT_EQ(listSections(), (Sections{{"Today", {"Report"}}}));
    // The file keeps the unknown one until the chooser writes it.
    EXPECT_EQ(BV_SetupFile::readListIdentifiers(path).size(), 2u);
    ASSERT_TRUE(UIAutomation::tapBarButton("List"));
    // Done without any change is enough to rewrite the file, now with only the identifiers that
    // belong to an existing list.
    ASSERT_TRUE(UIAutomation::tapBarButton("Done"));
    settle();
    EXPECT_EQ(BV_SetupFile::readListIdentifiers(path), (std::vector<std::string>{work->calendarIdentifier()}));
}

TEST_F(ListTabTest, EditModeToolBarSelectionAndShare) {
    auto errands = list("Errands");
    reminder(errands, "A", due(2026, 12, 18, 9, 0));
    reminder(errands, "B", due(2026, 12, 18, 10, 0));
    save();
    chooseLists({errands});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    // With nothing selected only "All" can be used. The other three buttons act on selected
    // reminders.
    EXPECT_EQ(toolbarEnabled(l), (std::map<std::string, bool>{{"All", true}, {"Copy", false}, {"Delete", false}, {"Move", false}}));
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_TRUE(toolbarEnabled(l)["Delete"]);
    // In edit mode a tap on a row puts its reminder into the app-wide hand-over list, and a second
    // tap takes it out. The tool bar buttons must follow that list in both directions.
    EXPECT_EQ(app_->selectedReminders.size(), 2u);
    ASSERT_TRUE(UIAutomation::tapRow(0, 0));
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    EXPECT_FALSE(toolbarEnabled(l)["Delete"]);
    EXPECT_TRUE(app_->selectedReminders.empty());
    l.shareAction();
    EXPECT_TRUE(screenShows("Nothing to Share"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));

    // "All" twice; its state outlives edit mode.
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    EXPECT_EQ(app_->selectedReminders.size(), 2u);
    // "All" has to mark the rows in the table as well as fill the hand-over list. If the two
    // differed, the screen would show another selection than the one the buttons act on.
    EXPECT_EQ(l.tableView()->indexPathsForSelectedRows().size(), 2u);
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    EXPECT_TRUE(app_->selectedReminders.empty());
    // A third tap selects everything again, so selectAll is true when edit mode is left and
    // entered once more.
    ASSERT_TRUE(UIAutomation::tapBarButton("All"));
    ASSERT_TRUE(UIAutomation::toggleEditing());
    ASSERT_TRUE(UIAutomation::toggleEditing());
    EXPECT_TRUE(l.selectAll);
}

TEST_F(ListTabTest, AddLeavesTheHandOverListAlone) {
    auto errands = list("Errands");
    reminder(errands, "A");
    save();
    chooseLists({errands});
    auto& l = openList();
    // The hand-over list is filled by hand here. An editor is given its reminder through this
    // list, so adding must neither clear it nor put the new reminder into it.
    app_->selectedReminders = {l.eventsArray.at(0)};
    l.addReminderAction();
    EXPECT_EQ(app_->selectedReminders.size(), 1u);
    ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
    settle();
    // Cancel leaves no half-made reminder in the store.
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"A"}));
}

TEST_F(ListTabTest, CheckBoxMovesTheRowToCompletedAndSaves) {
    auto errands = list("Errands");
    reminder(errands, "Milk", due(2026, 12, 18, 9, 0));
    save();
    chooseLists({errands});
    openList();
    // The ticked box reads with its mark, as it shows.
    EXPECT_TRUE(screenShows("0.0 Complete | Milk | 2026-12-18 09:00 | Errands\n")) << UIAutomation::screenText();
    ASSERT_TRUE(UIAutomation::tapButtonInRow(0, 0, "Complete"));
    // Checked before settle(): the row changes its section at once, without waiting for the run
    // loop. The store is looked at only after settling.
    EXPECT_EQ(listSections(), (Sections{{"Completed", {"Milk"}}}));
    EXPECT_TRUE(screenShows("0.0 Complete | \u2713 | Milk | 2026-12-18 09:00 | Errands\n")) << UIAutomation::screenText();
    settle();
    const auto stored = everyStoredReminder();
    // The size is tested first, so stored[0] is not read from an empty vector when the reminder is
    // missing.
    const bool completed = stored.size() == 1 && stored[0]->isCompleted();
    EXPECT_TRUE(completed);
}

TEST_F(ListTabTest, DeleteJobRemovesTheSelectedOnesWithOneCommit) {
    auto errands = list("Errands");
    for (const char* t : {"A", "B", "C", "D"}) reminder(errands, t, due(2026, 12, 18, 9, 0));
    save();
    chooseLists({errands});
    auto& l = openList();
    ASSERT_TRUE(UIAutomation::toggleEditing());
    // Three of the four reminders are selected, so that one must survive the job.
    for (long r = 0; r < 3; ++r) ASSERT_TRUE(UIAutomation::tapRow(0, r));
    ASSERT_TRUE(UIAutomation::tapBarButton("Delete"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Delete"));
    // Looked at before the main loop runs again, while the job is still under way. The other tab
    // is locked for that time and must be enabled again at the end.
    EXPECT_FALSE(app_->theCleanViewController->tabBarItem()->enabled);
    // The job reports through the main loop, so the test has to run the loop until the progress
    // view goes. The limit keeps a stuck job from hanging the test.
    EXPECT_TRUE(runMainLoopUntil([&] { return !l.progressShowing; }, 30));
    settle();
    EXPECT_EQ(l.typeOfWork, 9);
    EXPECT_EQ(storedTitles().size(), 1u);
    EXPECT_TRUE(app_->selectedReminders.empty());
    EXPECT_TRUE(app_->theCleanViewController->tabBarItem()->enabled);
    // The label keeps its last text after the progress view has gone, here that of 3 of 3.
    EXPECT_EQ(l.progressLabel->text(), "Please wait ... 100%");
}

TEST_F(ListTabTest, RemovalPostsProgressForEachAndCommitsOnce) {
    auto errands = list("Errands");
    std::vector<Ref<EKReminder>> three;
    for (const char* t : {"A", "B", "C"}) three.push_back(reminder(errands, t));
    save();
    runMainLoopUntilIdle(10); // the save's own notification
    int notifications = 0;
    // Registered only after the loop has drained, so the notification of the save above is not
    // counted. The block holds a reference to a local variable, so the observer must be removed
    // before the test returns.
    NSNotificationCenter::defaultCenter().addObserver(this, EKEventStoreChangedNotification, store_.get(),
                                                      [&](const NSNotification&) { ++notifications; });
    std::vector<std::string> shown;
    auto removed = BV_ReminderRemoval::removeReminders(
        *store_, three, [&](size_t done, size_t total) { shown.push_back(BV_ReminderTabs::progressText(done, total)); },
        nullptr, "test");
    runMainLoopUntilIdle(10);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(removed.size(), 3u);
    // One notification for three removals shows that they were committed together. A commit for
    // each would give three.
    EXPECT_EQ(notifications, 1);
    // Progress is reported after each reminder and cut down, not rounded: 1 of 3 is 100 / 3 = 33
    // and 2 of 3 is 200 / 3 = 66.
    EXPECT_EQ(shown, (std::vector<std::string>{"Please wait ... 33%", "Please wait ... 66%", "Please wait ... 100%"}));
}

// The percentage is counted in integers: a float fraction times 100 shows 52% for 53 of 100.
TEST(ReminderProgressText, WholePercentsCountedInIntegers) {
    struct Case { size_t done, total; const char* shown; };
    // 29 of 100 is another such case: 0.29 * 100 in double is slightly below 29 and would be cut
    // to 28. 0 of 0 must give 0% and not divide by zero.
    for (const Case& c : {Case{53, 100, "Please wait ... 53%"}, Case{7, 10, "Please wait ... 70%"},
                          Case{29, 100, "Please wait ... 29%"}, Case{1, 3, "Please wait ... 33%"},
                          Case{100, 100, "Please wait ... 100%"}, Case{0, 0, "Please wait ... 0%"}}) {
        SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
        EXPECT_EQ(BV_ReminderTabs::progressText(c.done, c.total), c.shown);
    }
}

TEST_F(ListTabTest, FirstLaunchWithoutAccessWarnsTwiceAndKeepsItsBars) {
    // Set before start(), so the app meets the undecided access on its very first launch.
    Device::current().setAccessStatus("reminders", AccessStatus::NotDetermined);
    start();
    ASSERT_TRUE(UIAutomation::tapTab("ToDo"));
    const std::string screen = UIAutomation::screenText();
    EXPECT_NE(screen.find("turn on  this app."), std::string::npos) << screen;
    auto& l = *app_->theReminderListViewController;
    // The search bar, the tool bar items and the "List" button must be built even though no
    // reminders can be read yet, otherwise the tab would have nothing to work with once access is
    // given.
    EXPECT_TRUE(l.theSearchBar);
    EXPECT_EQ(l.toolbarItems().size(), 12u);
    EXPECT_TRUE(screenShows("List"));
}

} // namespace
