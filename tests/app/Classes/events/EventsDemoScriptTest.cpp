// The duplicate-events tab through the script front on a demo device made for 18 December
// 2026, the clock standing at that day as `--now 2026-12-18` sets it: find the duplicates,
// remove them with This Event Only; after a relaunch the list is shorter by the events that
// went (marked contact birthdays stay), and a start date picked through "Start Date" still
// sets the range.
#include <gtest/gtest.h>
#include <sstream>
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSTimeZone.h"
#include "simulator/DemoDevice.h"
#include "simulator/ScriptRunner.h"
#include "simulator/UIApplicationMain.h"
#include "uikit/UINavigationItem.h"

namespace {

class EventsDemoScriptTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        const std::optional<NSDate> day = SimulatorParseNow("2026-12-18", Device::current().timeZoneName());
        ASSERT_TRUE(day.has_value());
        PlatformClock::pin(*day);
    }
    void TearDown() override {
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    static void run(const std::vector<std::string>& lines, const char* name) {
        std::ostringstream out, err;
        ASSERT_EQ(ScriptRunner::runLines(lines, name, out, err), 0) << err.str();
    }
};

TEST_F(EventsDemoScriptTest, FindRemoveRelaunchAndPickAStartDate) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;

    QuillbookAppDelegate& app = launch();
    run({"alert \"OK\"", "grant calendars", "tab \"Delete Events\"", "wait", "tap \"Find\"",
         "alert \"Find Duplicate Events\"", "wait", "expect \"Duplicate Events:\""},
        "find");
    MyEventCalendarTableViewController& tab = *app.theEventTableViewController;
    const size_t total = tab.eventsArray.size();
    size_t birthdays = 0;
    for (const auto& e : tab.duplicatedEventArray) birthdays += e->birthdayPersonID() != -1;
    const size_t removed = tab.duplicatedEventArray.size() - birthdays;
    ASSERT_GT(removed, 0u) << "the demo calendars hold duplicate events";
    EXPECT_EQ(tab.navigationItem()->prompt->substr(0, 24), "2026/Oct/18-2027/Dec/18 ");

    run({"tap \"Remove\"", "alert \"OK\"", "alert \"This Event Only\"", "wait", "expect \"Duplicate Events: 0\"",
         "expect \"Total Events: " + std::to_string(total - removed) + "\""},
        "remove");

    relaunch();
    run({"alert \"OK\"", "tab \"Delete Events\"", "wait",
         "expect \"Total Events: " + std::to_string(total - removed) + "\""},
        "relaunch");
    // What is left of each removed pair is no longer a duplicate.
    run({"tap \"Find\"", "alert \"Find Duplicate Events\"", "wait",
         "expect \"Duplicate Events: " + std::to_string(birthdays) + "\""},
        "find again");

    run({"tap \"Find\"", "alert \"Start Date\"", "wait", "date \"2026-11-01 00:00\"", "tap \"Save\"", "wait",
         "expect \"2026/Nov/01-2027/Dec/26\""},
        "start date");
    MyEventCalendarTableViewController& again = *QuillbookAppDelegate::shared()->theEventTableViewController;
    ASSERT_TRUE(again.startDateOfRange.has_value());
    EXPECT_EQ(again.endDateOfRange->timeIntervalSinceDate(*again.startDateOfRange), 36288000);
    EXPECT_LT(again.eventsArray.size(), total - removed) << "the events before November fell out of the range";
    std::optional<PlistValue> file = mySetupFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->objectForKey("startDateToRemoveEvent") != nullptr);
}

} // namespace
