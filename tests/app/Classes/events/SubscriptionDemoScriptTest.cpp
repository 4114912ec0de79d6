// The demo device's subscribed "Holidays" imported again from its own export, as a person
// refreshing a feed would: the calendar keeps one copy of each holiday, Events and Delete Events
// show what they showed before, and the export is the same file.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include "Classes/events/AllMyEventViewController.h"
#include "Classes/events/MyEventCalendarTableViewController.h"
#include "app/Classes/LaunchFixture.h"
#include "foundation/NSTimeZone.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
#include "simulator/ScriptRunner.h"
#include "simulator/UIApplicationMain.h"

namespace {

// Seeds the demo device, exports its subscribed calendar, feeds that file back through the
// importer and checks that nothing changed. The state is compared at three levels: the counts
// behind the app's screens before and after, the importer's own summary, and the text of a second
// export. Seeding and the first export come before the first launch, and the app is relaunched
// after the import so that its lists are built from the refreshed store. Time zone and clock are
// fixed in the set-up, so both readings are taken at the same moment.
class SubscriptionDemoScriptTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Device::current().setTimeZoneName("Europe/Berlin");
        // Clears the default zone so that it is worked out from the device zone just set. The day
        // below is parsed in that same zone, so the pinned time and the app agree on where the day
        // begins.
        NSTimeZone::setDefaultTimeZone(nullptr);
        const std::optional<NSDate> day = SimulatorParseNow("2026-12-18", Device::current().timeZoneName());
        ASSERT_TRUE(day.has_value());
        PlatformClock::pin(*day);
    }
    void TearDown() override {
        LaunchFixture::TearDown();
        PlatformClock::unpin();
    }
    // Returns void because ASSERT macros can only be used in such functions. A failing script
    // leaves just this helper; the caller carries on with the failure recorded and the script's
    // error text shown.
    static void run(const std::vector<std::string>& lines, const char* name) {
        std::ostringstream out, err;
        ASSERT_EQ(ScriptRunner::runLines(lines, name, out, err), 0) << err.str();
    }
    // Returns the exported file's text. It uses EXPECT because it has a return value, so a failed
    // export still falls through to the read; a file that cannot be opened gives an empty string,
    // which the test's search for an event then catches.
    static std::string exportHolidays(const std::string& path) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(simulatorExport({"--calendar", "Holidays", path}), 0);
        testing::internal::GetCapturedStdout();
        // Binary mode keeps line endings as written, so two exports are compared byte for byte.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts taken from the app's own arrays: the events on the Events tab, those marked there as
    // duplicates, and the rows of Delete Events after the find.
    struct Seen {
        size_t events = 0, marked = 0, listed = 0;
    };
    // Events, then Delete Events with a find, as the screens show them.
    Seen look(QuillbookAppDelegate& app, bool first) {
        std::vector<std::string> lines = {"alert \"OK\""};
        // Calendar access is granted once, at the first launch. The relaunch passes false because
        // the device still remembers the answer.
        if (first) lines.push_back("grant calendars");
        lines.insert(lines.end(), {"tab \"Events\"", "wait", "tab \"Delete Events\"", "wait", "tap \"Find\"",
                                   "alert \"Find Duplicate Events\"", "wait", "expect \"Duplicate Events:\""});
        run(lines, "look");
        Seen seen;
        seen.events = app.theEventTableViewController->eventsArray.size();
        seen.marked = app.theEventTableViewController->duplicatedEventArray.size();
        seen.listed = app.theAllEventViewController->eventsArray.size();
        // Equal counts would not reveal a holiday that was marked both before and after, so the
        // calendar of each marked event is checked too.
        for (const auto& e : app.theEventTableViewController->duplicatedEventArray)
            EXPECT_NE(e->calendar->title, "Holidays") << e->title << " is marked";
        return seen;
    }
};

TEST_F(SubscriptionDemoScriptTest, HolidaysImportedAgainFromTheirExportStayOnce) {
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    const std::string path = Device::current().folder() + "/Holidays.ics";
    const std::string first = exportHolidays(path);
    ASSERT_NE(first.find("BEGIN:VEVENT"), std::string::npos);

    QuillbookAppDelegate& app = launch();
    const Seen before = look(app, true);
    // Without this, empty lists before and after would count as equal and the comparison would
    // prove nothing.
    ASSERT_GT(before.listed, 0u);

    // Both streams are collected before the status is checked, so the capture has ended even when
    // the assertion fails and the error text can go into its message.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = simulatorImport({path, "--calendar", "Holidays", "--subscribed"});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << err;
    // Zero new, changed and removed means that each imported event was matched to a stored one.
    // The text stops after the comma, so whatever the summary says next is left open.
    EXPECT_NE(out.find("Refreshed the subscribed calendar \"Holidays\" from " + path + ": 0 new, 0 changed, 0 removed, "),
              std::string::npos)
        << out;

    QuillbookAppDelegate& again = relaunch();
    const Seen after = look(again, false);
    EXPECT_EQ(after.events, before.events);
    EXPECT_EQ(after.marked, before.marked);
    EXPECT_EQ(after.listed, before.listed);
    // Written under a second name, so the file that was imported stays as it was.
    EXPECT_EQ(exportHolidays(Device::current().folder() + "/Holidays-again.ics"), first);
}

} // namespace
