// The bulk tools through the script front on a new demo device made for 10 March 2026: copy an
// event one day back, delete the copy, move an event into "Work" through the calendar chooser;
// each holds after a relaunch.
#include "MarchDemoScriptFixture.h"

namespace {

using EventToolsDemoScriptTest = MarchDemoScriptFixture;

TEST_F(EventToolsDemoScriptTest, CopyDeleteAndMoveHoldAfterARelaunch) {
    // The list opens in title order: row 2 is "1:1 with Jonas" on Thursday 5 March, 11:00.
    const std::string copy =
        "alert \"OK\"\n"
        "grant calendars\n"
        "tab \"Events\"\n"
        "expect \"0.2 2026-03-05 11:00 | Work | select event | 1:1 with Jonas\"\n"
        "tap \"select event\" 0 2\n"
        "tap \"Action\"\n"
        "alert \"Copy/Paste\"\n"
        "row 0 1\n"
        "picker 0 1\n"
        "expect \"backward:  |  1 day 0 hours 0 mins\"\n"
        "tap \"Done\"\n"
        "wait\n"
        "expect \"0.2 2026-03-04 11:00 | Work | select event | 1:1 with Jonas\"\n"
        "expect \"0.3 2026-03-05 11:00 | Work | select event | 1:1 with Jonas\"\n"
        // The copy goes again.
        "tap \"select event\" 0 2\n"
        "tap \"Action\"\n"
        "alert \"Delete\"\n"
        "wait\n"
        "expect \"0.2 2026-03-05 11:00 | Work | select event | 1:1 with Jonas\"\n"
        // Into "Work" through the chooser.
        "search \"Dentist\"\n"
        "expect \"0.2 2026-03-12 17:00 | Home | select event | Dentist\"\n"
        "tap \"select event\" 0 2\n"
        "tap \"Cancel\"\n"
        "tap \"Action\"\n"
        "alert \"Move\"\n"
        "row 2 0\n"
        "row 1 2\n"
        "expect \"Work ✓\"\n"
        "back\n"
        "expect \"to calendar:  | Work\"\n"
        "tap \"Done\"\n"
        "wait\n"
        "quit\n";
    ASSERT_EQ(runScript("copy.txt", copy, true), 0);

    const std::string again =
        "alert \"OK\"\n"
        "tab \"Events\"\n"
        "expect \"0.2 2026-03-05 11:00 | Work | select event | 1:1 with Jonas\"\n"
        "expect \"0.3 2026-03-04 11:30 | Work | select event | 1:1 with Karin\"\n"
        "search \"Dentist\"\n"
        "expect \"2026-03-12 17:00 | Work | select event | Dentist\"\n"
        "quit\n";
    ASSERT_EQ(runScript("again.txt", again, false), 0);
}

// The repeat editor from the tools sheet: a weekly rule every two weeks on Monday and Thursday,
// five times, given to a single demo event; after a relaunch the editor reads it back.
TEST_F(EventToolsDemoScriptTest, CustomRecurrenceFromTheToolsSheetHoldsAfterARelaunch) {
    const std::string give =
        "alert \"OK\"\n"
        "grant calendars\n"
        "tab \"Events\"\n"
        "expect \"0.4 2026-03-06 14:30 | Work | select event | 1:1 with Mia\"\n"
        "tap \"select event\" 0 4\n"
        "tap \"Action\"\n"
        "alert \"Custom Recurrence\"\n"
        "row 0 0\n"
        "picker 0 1\n"
        "back\n"
        "row 1 0\n"
        "type \"2\"\n"
        "back\n"
        "row 1 1\n"
        "row 0 1\n"
        "row 0 4\n"
        "back\n"
        "row 2 0\n"
        "row 1 0\n"
        "row 1 0\n"
        "type \"5\"\n"
        "back\n"
        "back\n"
        "tap \"Done\"\n"
        "alert \"Change\"\n"
        "wait\n"
        // Every second week from the start's week: the first Monday is 16 March.
        "expect \"0.4 2026-03-16 14:30 | Work | select event | 1:1 with Mia\"\n"
        "expect \"0.5 2026-03-19 14:30 | Work | select event | 1:1 with Mia\"\n"
        "quit\n";
    ASSERT_EQ(runScript("give.txt", give, true), 0);

    const std::string again =
        "alert \"OK\"\n"
        "tab \"Events\"\n"
        "tap \"select event\" 0 4\n"
        "tap \"Action\"\n"
        "alert \"Custom Recurrence\"\n"
        "expect \"Weekly\"\n"
        "expect \"Monday,Thursday\"\n"
        "expect \"After 5 times\"\n"
        "tap \"Cancel\"\n"
        // Cancel keeps the event checked.
        "expect \"0.4 2026-03-16 14:30 | Work | \u2713 | select event | 1:1 with Mia\"\n"
        "quit\n";
    ASSERT_EQ(runScript("again.txt", again, false), 0);
}

} // namespace
