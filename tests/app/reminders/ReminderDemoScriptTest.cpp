// The two reminder tabs through the script front on the demo device: choose every list, see
// the four sections, delete a reminder, find and remove the duplicates; after a relaunch the
// deleted and removed reminders are gone, a duplicate of each removed one stays and the lists
// chooser still ticks both lists.
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include "Classes/TextCompare.h"
#include "app/reminders/ReminderTabsFixture.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"

namespace {

class ReminderDemoScriptTest : public ReminderTabsTest {
protected:
    void run(const std::vector<std::string>& lines, const char* name) {
        std::ostringstream out, err;
        ASSERT_EQ(ScriptRunner::runLines(lines, name, out, err), 0) << err.str();
        settle();
    }
    static std::string folded(const std::string& title) {
        return TextCompare::uppercase(TextCompare::trimWhitespaceAndNewlines(title));
    }
    static std::vector<Ref<EKReminder>> everyReminder() { return everyStoredReminder(); }
};

TEST_F(ReminderDemoScriptTest, ChooseListsDeleteFindRemoveAndRelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    const size_t before = everyReminder().size();
    ASSERT_GT(before, 0u);

    QuillbookAppDelegate& app = launch();
    app_ = &app;
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "tap \"List\"", "row 0 0", "tap \"Done\"", "wait"}, "lists");
    BV_ReminderListViewController& list = *app.theReminderListViewController;
    EXPECT_EQ(list.getSortedKeysFromDict(list.reminderDict),
              (std::vector<std::string>{"Past due", "Today", "Upcoming", "Completed"}));

    const Ref<EKReminder> deleted = list.reminderAt(*list.tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_TRUE(deleted);
    const std::string deletedID = deleted->calendarItemIdentifier();
    run({"tap \"Edit\"", "row 0 0", "tap \"Delete\"", "alert \"Delete\"", "wait"}, "delete");
    EXPECT_EQ(everyReminder().size(), before - 1);

    run({"tab \"Delete\"", "wait"}, "open");
    run({"tap \"Find\"", "wait"}, "find");
    run({"expect \"Duplicate Reminders : \""}, "found");
    std::vector<std::string> removedIDs;
    std::set<std::string> removedTitles;
    for (const auto& r : app.theCleanViewController->duplicatedRemindersArray) {
        removedIDs.push_back(r->calendarItemIdentifier());
        removedTitles.insert(folded(r->title));
    }
    ASSERT_FALSE(removedIDs.empty()) << "the demo lists hold duplicates";
    run({"tap \"Remove\"", "alert \"OK\"", "wait"}, "remove");

    relaunch();
    const std::vector<Ref<EKReminder>> left = everyReminder();
    EXPECT_EQ(left.size(), before - 1 - removedIDs.size());
    std::set<std::string> leftIDs, leftTitles;
    for (const auto& r : left) {
        leftIDs.insert(r->calendarItemIdentifier());
        leftTitles.insert(folded(r->title));
    }
    EXPECT_FALSE(leftIDs.count(deletedID));
    for (const auto& id : removedIDs) EXPECT_FALSE(leftIDs.count(id)) << id;
    for (const auto& title : removedTitles) EXPECT_TRUE(leftTitles.count(title)) << "a kept \"" << title << "\"";

    // The chooser still ticks both lists.
    auto chooser = std::make_shared<BV_ListViewController>();
    chooser->initWithStyle(UITableViewStyleGrouped);
    app_ = QuillbookAppDelegate::shared();
    app_->eventStoreInDelegate_forReminder = EKEventStore::make();
    chooser->view();
    std::set<std::string> ticked;
    for (const auto& id : chooser->selectedCalendarArray)
        if (auto c = app_->eventStoreInDelegate_forReminder->calendarWithIdentifier(id)) ticked.insert(c->title);
    // "Show All Reminders" ticked every list: the demo's two and the store's own default one.
    EXPECT_TRUE(ticked.count("Errands") && ticked.count("Work")) << ticked.size();
}

} // namespace
