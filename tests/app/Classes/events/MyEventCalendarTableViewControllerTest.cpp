// The duplicate-events tab as a person uses it: Find, the sheets, the summary row, Remove with
// its span, the prompt, store changes and the start-date picker.
#include <gtest/gtest.h>
#include "Classes/duplicates/MergeOptionTableViewController.h"
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "eventkitui/EKEventViewController.h"
#include "uikit/UINavigationController.h"
#include "uikit/UINavigationItem.h"
#include "uikit/UITabBarItem.h"
#include "app/Classes/LaunchFixture.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"

namespace {

class EventTabTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        PlatformClock::pin(at(2026, 3, 15, 10, 0));
    }
    void TearDown() override {
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0) {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        c.timeZone = NSTimeZone::defaultTimeZone();
        return *c.date();
    }
    // Saved by "another application": a store of its own.
    static void addEvent(const std::string& title, NSDate start) {
        auto store = EKEventStore::make();
        auto e = EKEvent::eventWithEventStore(store);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(3600);
        e->calendar = store->defaultCalendarForNewEvents();
        ASSERT_TRUE(store->saveEventSpanCommitError(e, EKSpanThisEvent, true));
    }
    MyEventCalendarTableViewController& openTab(QuillbookAppDelegate& app) {
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Delete Events"));
        UIAutomation::waitUntilIdle(10);
        // the change notices of the saves made before the launch come in first
        runMainLoopUntil([] { return false; }, 0.5);
        return *app.theEventTableViewController;
    }
};

TEST_F(EventTabTest, FindAndRemoveThroughTheSheets) {
    addEvent("Dentist", at(2026, 4, 1, 9));
    addEvent("dentist ", at(2026, 4, 1, 9));
    addEvent("Lunch", at(2026, 4, 2, 12));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 3"));
    EXPECT_EQ(tab.navigationItem()->title, "Duplicate Events");
    EXPECT_EQ(tab.title(), "Delete Events");

    // Remove with nothing marked does nothing
    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    EXPECT_FALSE(UIAutomation::chooseAlertButton("OK"));

    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Find Duplicate Events"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Duplicate Events: 1"));
    EXPECT_TRUE(screenShows("dentist"));
    EXPECT_TRUE(tab.findButton->enabled);
    EXPECT_TRUE(tab.cleanButton->enabled);
    EXPECT_TRUE(app.theAllEventViewController->tabBarItem()->enabled);
    // a marked row opens the event, editable
    ASSERT_TRUE(UIAutomation::tapRow(0, 1));
    UIAutomation::waitUntilIdle(10);
    ASSERT_NE(tab.navigationController(), nullptr);
    auto* viewer = dynamic_cast<EKEventViewController*>(tab.navigationController()->topViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->allowsEditing);
    EXPECT_EQ(viewer->event, tab.duplicatedEventArray[0]);
    ASSERT_TRUE(UIAutomation::goBack());
    UIAutomation::waitUntilIdle(10);
    ASSERT_TRUE(tab.navigationItem()->prompt.has_value());
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jan/15-2027/Mar/15 ");

    ASSERT_TRUE(UIAutomation::tapBarButton("Remove"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("This Event Only"));
    UIAutomation::waitUntilIdle(10);
    EXPECT_TRUE(screenShows("Duplicate Events: 0"));
    EXPECT_TRUE(screenShows("Total Events: 2"));

    // after a relaunch the store agrees
    QuillbookAppDelegate& again = relaunch();
    openTab(again);
    EXPECT_TRUE(screenShows("Total Events: 2"));
}

TEST_F(EventTabTest, StoreChangeWhileIdleEmptiesTheMarksAndRefetches) {
    addEvent("Dentist", at(2026, 4, 1, 9));
    addEvent("Dentist", at(2026, 4, 1, 9));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Find Duplicate Events"));
    UIAutomation::waitUntilIdle(10);
    ASSERT_EQ(tab.duplicatedEventArray.size(), 1u);
    addEvent("Lunch", at(2026, 4, 2, 12));
    ASSERT_TRUE(runMainLoopUntil([&] { return tab.eventsArray.size() == 3; }, 10));
    EXPECT_TRUE(tab.duplicatedEventArray.empty());
}

TEST_F(EventTabTest, StartDatePickedHereSetsTheRangeAndWritesTheSettings) {
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_TRUE(UIAutomation::tapBarButton("Find"));
    ASSERT_TRUE(UIAutomation::chooseAlertButton("Start Date"));
    UIAutomation::waitUntilIdle(10);
    const NSDate picked = at(2026, 6, 1, 10, 30);
    ASSERT_TRUE(UIAutomation::setDate(picked));
    ASSERT_TRUE(UIAutomation::tapBarButton("Save"));
    UIAutomation::waitUntilIdle(10);
    ASSERT_TRUE(app.startDateToRemoveEvent.has_value());
    EXPECT_EQ(tab.startDateOfRange, app.startDateToRemoveEvent);
    EXPECT_EQ(tab.endDateOfRange->timeIntervalSinceDate(*tab.startDateOfRange), 36288000);
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jun/01-2027/Jul/26 ");
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->objectForKey("startDateToRemoveEvent") != nullptr);
}

TEST_F(EventTabTest, SettingsPickRefetchesAndTheFileIsWrittenWhenTheSettingsTabGoes) {
    addEvent("Early", at(2026, 1, 20, 9));
    addEvent("Late", at(2026, 7, 1, 9));
    QuillbookAppDelegate& app = launch();
    MyEventCalendarTableViewController& tab = openTab(app);
    ASSERT_EQ(tab.eventsArray.size(), 2u);
    auto picker = std::make_shared<SelectDateViewController>();
    picker->initWithNibNameBundle("SelectDateViewController", nullptr);
    app.theMergeOptionTableViewController->selectDateDidFinishSelectedDate(*picker, at(2026, 6, 1));
    EXPECT_EQ(tab.eventsArray.size(), 1u);
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Jun/01-2027/Jul/26 ");
    std::optional<PlistValue> file = mySetupFile();
    EXPECT_TRUE(!file || file->objectForKey("startDateToRemoveEvent") == nullptr);
    app.theMergeOptionTableViewController->viewWillDisappear(true);
    file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->objectForKey("startDateToRemoveEvent") != nullptr);
}

TEST_F(EventTabTest, SettingsPickBeforeTheTabWasOpenedFillsTheStoreSlot) {
    QuillbookAppDelegate& app = launch();
    closeWelcome();
    app.eventStoreInDelegate = nullptr;
    auto picker = std::make_shared<SelectDateViewController>();
    picker->initWithNibNameBundle("SelectDateViewController", nullptr);
    app.theMergeOptionTableViewController->selectDateDidFinishSelectedDate(*picker, at(2026, 6, 1));
    EXPECT_NE(app.eventStoreInDelegate, nullptr);
    EXPECT_EQ(app.theEventTableViewController->startDateOfRange, at(2026, 6, 1));
}

} // namespace
