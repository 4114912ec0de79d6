// The duplicate-events tab through the script front on a demo device made for 18 December
// 2026, the clock standing at that day as `--now 2026-12-18` sets it: find the duplicates,
// remove them with This Event Only; after a relaunch the list is shorter by the events that
// went (marked contact birthdays stay), and a start date picked through "Start Date" still
// sets the range.
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSTimeZone.h"
#include "eventkit/EventKit.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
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

// Two copies of a weekly and of a monthly series imported into the demo device's Home calendar
// while the application runs: a find marks
// every occurrence of one copy in the range besides what the demo calendars mark, This Event
// Only removes just those, and after a relaunch each copy that lost occurrences keeps the ones
// outside the range.
TEST_F(EventsDemoScriptTest, RepeatingDuplicatesRemovedOccurrenceByOccurrence) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    QuillbookAppDelegate& app = launch();
    const std::vector<std::string> findLines = {"tab \"Delete Events\"", "wait", "tap \"Find\"",
                                                "alert \"Find Duplicate Events\"", "wait"};
    std::vector<std::string> first = {"alert \"OK\"", "grant calendars"};
    first.insert(first.end(), findLines.begin(), findLines.end());
    run(first, "find on the demo calendars");
    MyEventCalendarTableViewController& tab = *app.theEventTableViewController;
    const size_t demoTotal = tab.eventsArray.size(), demoMarked = tab.duplicatedEventArray.size();
    size_t birthdays = 0;
    for (const auto& e : tab.duplicatedEventArray) birthdays += e->birthdayPersonID() != -1;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = simulatorImport({std::string(QB_FIXTURES_DIR) + "/ics/repeating-duplicates.ics", "--calendar", "Home"});
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;

    // In the range (18 October 2026 to 18 December 2027): 23 of the 30 choir evenings, 14 of
    // the 24 book club meetings, of each copy.
    run(findLines, "find with the imported series");
    const size_t imported = 2 * (23 + 14);
    EXPECT_EQ(tab.eventsArray.size(), demoTotal + imported);
    ASSERT_EQ(tab.duplicatedEventArray.size(), demoMarked + imported / 2);
    std::map<std::string, size_t> markedBySeries;
    for (const auto& e : tab.duplicatedEventArray)
        if (e->calendarItemExternalIdentifier().ends_with("@test")) ++markedBySeries[e->calendarItemExternalIdentifier()];
    EXPECT_EQ(markedBySeries.size(), 2u) << "one copy of each series is marked, occurrence by occurrence";

    const size_t left = demoTotal + imported - (demoMarked - birthdays) - imported / 2;
    run({"tap \"Remove\"", "alert \"OK\"", "alert \"This Event Only\"", "wait", "expect \"Duplicate Events: 0\"",
         "expect \"Total Events: " + std::to_string(left) + "\""},
        "remove this event only");

    relaunch();
    std::vector<std::string> again = {"alert \"OK\""};
    again.insert(again.end(), findLines.begin(), findLines.end());
    again.insert(again.end(), {"expect \"Total Events: " + std::to_string(left) + "\"",
                               "expect \"Duplicate Events: " + std::to_string(birthdays) + "\""});
    run(again, "relaunch");

    // Stored: the marked copy of each series lost its occurrences in the range and kept the
    // others; the copy that was kept is whole.
    auto store = EKEventStore::make();
    std::map<std::string, size_t> stored;
    for (const auto& e : store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
             NSDate::dateWithTimeIntervalSinceReferenceDate(788914800), // 2026-01-01
             NSDate::dateWithTimeIntervalSinceReferenceDate(883609200), // 2029-01-01
             std::nullopt)))
        if (e->calendarItemExternalIdentifier().ends_with("@test")) ++stored[e->calendarItemExternalIdentifier()];
    for (const char* series : {"choir", "book-club"}) {
        SCOPED_TRACE(series);
        const size_t whole = std::string(series) == "choir" ? 30 : 24;
        const size_t outside = std::string(series) == "choir" ? 7 : 10;
        const std::string firstCopy = std::string(series) + "-first@test", secondCopy = std::string(series) + "-second@test";
        const std::string markedCopy = markedBySeries.count(firstCopy) ? firstCopy : secondCopy;
        const std::string keptCopy = markedCopy == firstCopy ? secondCopy : firstCopy;
        EXPECT_EQ(stored[keptCopy], whole);
        EXPECT_EQ(stored[markedCopy], outside);
    }
}

} // namespace

