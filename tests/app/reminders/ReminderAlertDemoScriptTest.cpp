// A place alert through the script front on the demo device: a Today reminder gets an alert at
// Berlin through the alert editor and the location picker (the real geocoder); moving the device
// to the coordinate the picker showed brings the reminder's alert; the search finds it in its
// section's scope; after a relaunch its Alert row reads "Custom" and its alert shows the place.
// Then the demo as a new user meets it, from the ToDo tab over the place picker and the Merge tab
// to an export after a relaunch.
#include <gtest/gtest.h>
#include <sstream>
#include "app/reminders/ReminderTabsFixture.h"
#include "eventkit/EKLocationAlarmMonitor.h"
#include "foundation/NSFileManager.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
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
    // The component of an exported calendar file whose SUMMARY is `summary`, "" when none is.
    static std::string componentWithSummary(const std::string& ics, const std::string& summary) {
        const size_t at = ics.find("\r\nSUMMARY:" + summary + "\r\n");
        if (at == std::string::npos) return "";
        const size_t begin = ics.rfind("\r\nBEGIN:V", at);
        if (begin == std::string::npos) return "";
        const std::string name = ics.substr(begin + 8, ics.find("\r\n", begin + 8) - begin - 8);
        const size_t end = ics.find("\r\nEND:" + name + "\r\n", at);
        return end == std::string::npos ? "" : ics.substr(begin, end - begin);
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
// "80331 Munich" chosen in the place picker, a to-do imported with its alarm two hours after its
// due time reading so in the alert editor, Delete Events naming the birthday events it keeps,
// the Merge tab's numbers adding up in its end alert, two birthdays put into the calendar as
// all-day events of one day, and after a relaunch the book's total, the reminder's alert and an
// export holding the alarm and the birthdays' ends as they were given.
TEST_F(ReminderAlertDemoScriptTest, ToDoPlacePickerMergeAndRelaunch) {
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    std::string report;
    ASSERT_TRUE(seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report)) << report;
    // Another program's to-do, due 10:00 with its alarm two hours later, imported into a demo list.
    const std::string imported = Device::current().folder() + "/parcel.ics";
    ASSERT_TRUE(NSFileManager::defaultManager().createFileAtPathContentsAttributes(
        imported, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Tasks//EN\r\nBEGIN:VTODO\r\n"
                  "UID:parcel-2h@example.org\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:Collect the parcel\r\n"
                  "DUE;TZID=Europe/Berlin:20261219T100000\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                  "DESCRIPTION:Collect the parcel\r\nTRIGGER:PT2H\r\nEND:VALARM\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"));
    ASSERT_EQ(simulatorImport({imported, "--calendar", "Errands"}), 0);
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

    // The imported alarm reads as two hours after the due time, and Done writes it back.
    run({"search \"Collect the parcel\"", "wait", "row 0 0", "wait", "expect \"Due | 2026-12-19 10:00\"", "row 3 0",
         "wait", "expect \"0.0 after |  2 hour(s)\"", "tap \"Done\"", "wait", "expect \"Alert | Custom\"", "tap \"Done\"",
         "wait"},
        "alarm");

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

    // Two merged contacts' birthdays into the calendar: all-day, one day long.
    run({"tab \"More\"", "tab \"More\"", "row 0 1", "wait", "tap \"Action\"", "alert \"Dates Into Calendar\"", "wait",
         "expect \"0.0 Calendar\"", "row 1 0", "wait", "search \"Amelie Wagner\"", "row 0 0", "search \"Olivia Berger\"",
         "row 0 0", "tap \"Done\"", "wait", "expect \"1.0 Amelie Wagner, Olivia Berger\"", "row 2 0", "row 0 0",
         "expect \"0.0 Birthday ✓\"", "back", "expect \"2.0 Birthday\"", "tap \"Continue\"", "wait", "tab \"Events\"",
         "wait", "tap \"Filter\"", "row 0 0", "date \"2027-08-01\"", "back", "row 0 1", "date \"2027-08-02\"", "back",
         "tap \"Done\"", "wait", "search \"Amelie Wagner\"", "wait",
         "expect \"2027-08-01 00:00 | Calendar | select event | Amelie Wagner's Birthday\"", "row 0 0", "wait",
         "expect \"0.1 Sunday, August 1, 2027\"", "expect \"0.2 all-day\"", "back", "wait"},
        "dates");
    {
        const Ref<EKEventStore> events = EKEventStore::make();
        const Ref<NSCalendar> calendar = NSCalendar::currentCalendar();
        std::map<std::string, std::pair<NSDateComponents, NSDateComponents>> days; // title: start, end
        for (const auto& e : events->eventsMatchingPredicate(
                 events->predicateForEventsWithStartDateEndDateCalendars(local(2027, 1, 1), local(2028, 1, 1), std::nullopt)))
            if (e->title.find("'s Birthday") != std::string::npos && e->calendar && e->calendar->title == "Calendar") {
                EXPECT_TRUE(e->allDay) << e->title;
                const NSCalendarUnit units = NSCalendarUnitMonth | NSCalendarUnitDay | NSCalendarUnitHour;
                days[e->title] = {calendar->componentsFromDate(units, e->startDate),
                                  calendar->componentsFromDate(units, e->endDate)};
            }
        struct Day {
            const char* title;
            int month, day, endMonth, endDay; // the end: the next midnight
        };
        const Day expected[] = {{"Amelie Wagner's Birthday", 8, 1, 8, 2}, {"Olivia Berger's Birthday", 5, 7, 5, 8}};
        EXPECT_EQ(days.size(), std::size(expected));
        for (const Day& d : expected) {
            SCOPED_TRACE(d.title);
            ASSERT_TRUE(days.count(d.title));
            const auto& [start, end] = days[d.title];
            EXPECT_EQ(std::make_tuple(start.month, start.day, start.hour), std::make_tuple(d.month, d.day, 0));
            EXPECT_EQ(std::make_tuple(end.month, end.day, end.hour), std::make_tuple(d.endMonth, d.endDay, 0));
        }
    }

    relaunch();
    app_ = QuillbookAppDelegate::shared();
    run({"alert \"OK\"", "tab \"Merge\"", "expect \"Total Contacts: 295\"", "tab \"ToDo\"", "wait", "row " + row + " 0",
         "wait", "expect \"Custom\"", "row 3 0", "wait", "expect \"Location : Munich\"", "tap \"Cancel\"", "wait",
         "tap \"Cancel\"", "wait", "search \"Collect the parcel\"", "wait", "row 0 0", "wait", "row 3 0", "wait",
         "expect \"0.0 after |  2 hour(s)\""},
        "relaunch");

    // What another program reads back: the alarm as it came, the birthdays ending the next day.
    const std::string out = Device::current().folder() + "/export";
    ASSERT_EQ(simulatorExport({out}), 0);
    const std::string errands = NSFileManager::defaultManager().contentsAtPath(out + "/Errands.ics").value_or("");
    const std::string parcel = componentWithSummary(errands, "Collect the parcel");
    EXPECT_NE(parcel.find("\r\nTRIGGER:PT2H\r\n"), std::string::npos) << parcel;
    EXPECT_EQ(parcel.find("TRIGGER", parcel.find("TRIGGER") + 1), std::string::npos) << "one alarm: " << parcel;
    const std::string added = NSFileManager::defaultManager().contentsAtPath(out + "/Calendar.ics").value_or("");
    struct Written {
        const char* summary;
        const char* start;
        const char* end;
    };
    const Written written[] = {
        {"Amelie Wagner's Birthday", "DTSTART;VALUE=DATE:19890801", "DTEND;VALUE=DATE:19890802"},
        {"Olivia Berger's Birthday", "DTSTART;VALUE=DATE:19820507", "DTEND;VALUE=DATE:19820508"},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.summary);
        const std::string event = componentWithSummary(added, w.summary);
        EXPECT_NE(event.find(std::string("\r\n") + w.start + "\r\n"), std::string::npos) << event;
        EXPECT_NE(event.find(std::string("\r\n") + w.end + "\r\n"), std::string::npos) << event;
    }
}

} // namespace
