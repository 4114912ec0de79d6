// The viewer's "Custom Alert" and the contact dates screen through the script front on a new
// demo device made for 10 March 2026: two events ticked, a second alert given to a third
// through its viewer, the two still ticked after going back; Tara Fischer's and Lina Wagner's
// birthdays and anniversaries into the calendar. After a relaunch the alerts are there and May
// lists Tara Fischer's birthday on the 21st, all-day.
#include "Classes/QuillbookAppDelegate.h"
#include "MarchDemoScriptFixture.h"
#include "eventkit/EventKit.h"
#include "foundation/NSCalendar.h"

namespace {

using ContactDatesDemoScriptTest = MarchDemoScriptFixture;

TEST_F(ContactDatesDemoScriptTest, AlertsThroughTheViewerAndContactDatesHoldAfterARelaunch) {
    const std::string first = R"S(alert "OK"
grant calendars
grant contacts
tab "Events"
tap "select event" 0 0
tap "select event" 0 1
search "Cinema with Mia"
row 0 0
expect "1.0 Alert | 30 minutes before"
expect "Toolbar: Custom Recurrence | Custom Alert"
tap "Custom Alert"
row 1 0
row 0 0
picker 2 1
back
expect "1.0 before |  1 hour(s)"
tap "Done"
wait
back
wait
expect "Toolbar: Select All"
tab "More"
row 0 1
tap "Action"
alert "Dates Into Calendar"
row 1 0
wait
search "Tara Fischer"
row 0 0
search "Lina Wagner"
row 0 0
tap "Done"
wait
expect "1.0 Tara Fischer, Lina Wagner"
row 2 0
row 0 0
row 0 1
expect "0.0 Anniversary ✓"
expect "0.1 Birthday ✓"
back
expect "2.0 Anniversary, Birthday"
tap "Continue"
wait
quit
)S";
    ASSERT_EQ(runScript("first.txt", first, true), 0);
    if (QuillbookAppDelegate* app = QuillbookAppDelegate::shared()) {
        EXPECT_EQ(app->selectedEvents.size(), 2u) << "the two ticked events, given back by the viewer";
    }

    const std::string again = R"S(alert "OK"
tab "Events"
tap "Filter"
row 0 0
date "2026-05-01"
back
row 0 1
date "2026-05-31"
back
tap "Done"
wait
search "Tara Fischer"
expect "2026-05-21 00:00 | Calendar | select event | Tara Fischer's Birthday"
quit
)S";
    ASSERT_EQ(runScript("again.txt", again, false), 0);

    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    auto store = EKEventStore::make();
    NSDateComponents from, to;
    from.year = 2026, from.month = 3, from.day = 1;
    to.year = 2026, to.month = 6, to.day = 1;
    const auto events = store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(
        *NSCalendar::currentCalendar()->dateFromComponents(from), *NSCalendar::currentCalendar()->dateFromComponents(to),
        std::nullopt));
    int birthdays = 0, cinemas = 0;
    for (const auto& e : events) {
        if (e->title == "Cinema with Mia") {
            ++cinemas;
            std::vector<double> offsets;
            for (const auto& alarm : e->alarms()) offsets.push_back(alarm->relativeOffset);
            EXPECT_EQ(offsets, (std::vector<double>{-1800, -3600}));
        }
        if (e->title == "Tara Fischer's Birthday") {
            ++birthdays;
            EXPECT_TRUE(e->allDay);
            const NSDateComponents day =
                NSCalendar::currentCalendar()->componentsFromDate(NSCalendarUnitMonth | NSCalendarUnitDay, e->startDate);
            EXPECT_EQ(day.month, 5);
            EXPECT_EQ(day.day, 21);
        }
    }
    EXPECT_EQ(cinemas, 1);
    EXPECT_EQ(birthdays, 1);
}

} // namespace
