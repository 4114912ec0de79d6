// The "Events" tab through the script front on a new demo device made for 10 March 2026:
// search and scope, the filter's To date, a new event through the editor; after a relaunch
// the event is listed and the filter shows the saved To date.
#include "MarchDemoScriptFixture.h"

namespace {

using EventsListDemoScriptTest = MarchDemoScriptFixture;

TEST_F(EventsListDemoScriptTest, SearchFilterAddAndRelaunch) {
    const std::string script =
        "alert \"OK\"\n"
        "grant calendars\n"
        "tab \"Events\"\n"
        "search \"Dentist\"\n"
        "expect \"Dentist | \"\n"
        "scope \"This Month\"\n"
        "tap \"Cancel\"\n"
        "tap \"Filter\"\n"
        "row 0 1\n"
        "date \"2026-06-30\"\n"
        "back\n"
        "expect \"To | Tuesday, June 30, 2026\"\n"
        "tap \"Done\"\n"
        "tap \"Add\"\n"
        "type \"Quarterly review\"\n"
        "tap \"Done\"\n"
        // The list is in title order and shows its first rows: find the new one.
        "search \"Quarterly review\"\n"
        "expect \"Quarterly review\"\n"
        "quit\n";
    ASSERT_EQ(runScript("events.txt", script, true), 0);

    const std::string again =
        "alert \"OK\"\n"
        "tab \"Events\"\n"
        "search \"Quarterly review\"\n"
        "expect \"Quarterly review | \"\n"
        "tap \"Cancel\"\n"
        "tap \"Filter\"\n"
        "expect \"To | Tuesday, June 30, 2026\"\n"
        "expect \"From | Tuesday, March 3, 2026\"\n"
        "quit\n";
    ASSERT_EQ(runScript("again.txt", again, true), 0);
}

} // namespace
