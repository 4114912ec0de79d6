// A place alert through the script front on the demo device: a Today reminder gets an alert at
// Berlin through the alert editor and the location picker (the real geocoder); moving the device
// to the coordinate the picker showed brings the reminder's alert; the search finds it in its
// section's scope; after a relaunch its Alert row reads "Custom" and its alert shows the place.
// Then the demo as a new user meets it, from the ToDo tab over the place picker to the Merge tab.
#include <gtest/gtest.h>
#include <sstream>
#include "app/reminders/ReminderTabsFixture.h"
#include "eventkit/EKLocationAlarmMonitor.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"

namespace {

class ReminderAlertDemoScriptTest : public ReminderTabsTest {
protected:
    // Place alerts are the platform's prompts, shown as alerts as the simulator shows them.
    void SetUp() override {
        ReminderTabsTest::SetUp();
        UIAlertView::installAsPromptPresenter();
    }
    void TearDown() override {
        Device::current().setPromptPresenter(nullptr);
        ReminderTabsTest::TearDown();
    }
    std::string run(const std::vector<std::string>& lines, const char* name) {
        std::ostringstream out, err;
        EXPECT_EQ(ScriptRunner::runLines(lines, name, out, err), 0) << err.str();
        settle();
        return out.str();
    }
};

TEST_F(ReminderAlertDemoScriptTest, APlaceAlertFromThePickerRingsThereAndSurvivesARelaunch) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    QuillbookAppDelegate& app = launch();
    app_ = &app;
    const Ref<EKLocationAlarmMonitor> placeAlerts = EKLocationAlarmMonitor::startWithStore(EKEventStore::make());
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "tap \"List\"", "row 0 0", "tap \"Done\"", "wait"}, "lists");
    BV_ReminderListViewController& list = *app.theReminderListViewController;
    const std::vector<std::string> keys = list.getSortedKeysFromDict(list.reminderDict);
    const long today = long(std::find(keys.begin(), keys.end(), "Today") - keys.begin());
    ASSERT_LT(today, long(keys.size())) << "the demo lists hold a reminder due today";
    const Ref<EKReminder> chosen = list.reminderAt(*list.tableView(), NSIndexPath::indexPathForRowInSection(0, today));
    ASSERT_TRUE(chosen);
    const std::string title = chosen->title;

    const std::string row = std::to_string(today);
    run({"row " + row + " 0", "wait", "expect \"Alert\"", "row 3 0", "wait", "expect \"Second Alert\"",
         "row 0 0", "wait", "expect \"Location\"", "row 1 0", "wait", "row 0 0", "type \"Berlin\"", "return", "wait",
         "expect \"Placemarks\"", "expect \"\u03c6:52.5244, \u03bb:13.4105\"", "row 0 0", "tap \"Done\"", "wait",
         "tap \"Done\"", "wait", "back", "wait", "expect \"Location : Berlin\"", "tap \"Done\"", "wait",
         "expect \"Custom\"", "tap \"Done\"", "wait"},
        "place");
    run({"location 52.5244 13.4105", "expect \"Alert: " + title + "\"", "expect \"Berlin\"", "alert \"OK\""},
        "arrive");
    EXPECT_EQ(placeAlerts->alertsShown(), 1u);
    run({"scope \"Today\"", "search \"" + title + "\"", "wait", "expect \"" + title + "\""}, "search");
    UITableView& results = *list.searchController->searchResultsTableView();
    ASSERT_EQ(list.numberOfSectionsInTableView(results), 1);
    EXPECT_EQ(list.tableViewTitleForHeaderInSection(results, 0), "Today");
    placeAlerts->stop();

    relaunch();
    app_ = QuillbookAppDelegate::shared();
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "row " + row + " 0", "wait", "expect \"Custom\"", "row 3 0", "wait",
         "expect \"Location : Berlin\""},
        "relaunch");
}

// The demo device as a new user meets it: the ToDo tab filled at the first launch, an alert at
// "80331 Munich" chosen in the place picker, Delete Events naming the birthday events it keeps,
// the Merge tab's numbers adding up in its end alert, and after a relaunch the book's total and
// the reminder's alert.
TEST_F(ReminderAlertDemoScriptTest, ToDoPlacePickerMergeAndRelaunch) {
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    QuillbookAppDelegate& app = launch();
    app_ = &app;

    // The first launch shows the demo's reminders without a list to choose.
    run({"alert \"OK\"", "tab \"ToDo\"", "wait", "expect \"Today\""}, "todo");
    BV_ReminderListViewController& list = *app.theReminderListViewController;
    const std::vector<std::string> keys = list.getSortedKeysFromDict(list.reminderDict);
    const long today = long(std::find(keys.begin(), keys.end(), "Today") - keys.begin());
    ASSERT_LT(today, long(keys.size()));
    const std::string row = std::to_string(today);

    // A postal code before the city finds the city in the place picker.
    run({"row " + row + " 0", "wait", "row 3 0", "wait", "expect \"Second Alert\"", "row 0 0", "wait",
         "expect \"Location\"", "row 1 0", "wait", "row 0 0", "type \"80331 Munich\"", "return", "wait",
         "expect \"Placemarks\"", "expect \"Munich\"", "row 0 0", "tap \"Done\"", "wait", "tap \"Done\"", "wait", "back",
         "wait", "expect \"Location : Munich\"", "tap \"Done\"", "wait", "expect \"Custom\"", "tap \"Done\"", "wait"},
        "place");

    // Delete Events removes the copies and says why the birthday events stay.
    run({"tab \"Delete Events\"", "tap \"Find\"", "alert \"Find Duplicate Events\"", "wait", "tap \"Remove\"",
         "alert \"OK\"", "alert \"This Event Only\"", "wait",
         "expect \"birthday events cannot be removed here: merging the duplicate contacts removes them\"",
         "alert \"OK\"", "expect \"Duplicate Events: 0\""},
        "remove");

    // The Merge tab: what it lists, and an end whose figures add up.
    run({"tab \"Merge\"", "tap \"Find\"", "wait", "expect \"Duplicate Contacts: 82\"", "expect \"Total Contacts: 335\"",
         "tap \"Merge\"", "alert \"OK\"", "wait", "expect \"40 of 41 groups merged.\"",
         "expect \"Left: Jonas Eriksen\"", "expect \"Contacts: 335 before, 80 removed, 40 made, 295 after.\"",
         "alert \"OK\"", "expect \"Total Contacts: 295\""},
        "merge");

    relaunch();
    app_ = QuillbookAppDelegate::shared();
    run({"alert \"OK\"", "tab \"Merge\"", "expect \"Total Contacts: 295\"", "tab \"ToDo\"", "wait", "row " + row + " 0",
         "wait", "expect \"Custom\"", "row 3 0", "wait", "expect \"Location : Munich\""},
        "relaunch");
}

} // namespace
