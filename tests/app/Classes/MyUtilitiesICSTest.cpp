// The iCalendar invitation text of one event.
#include <gtest/gtest.h>
#include "Classes/MyUtilities.h"
#include "eventkit/EKEvent.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"

namespace {

// Compares the complete invitation text that getICSfile makes from an event. Zone and locale of
// the device are set before each test, because local() turns clock times into dates through the
// current calendar and the output is written in the zone of the device. The expected text is put
// together from three fixed blocks, with the start and end lines between the first two and the
// lines that depend on the event between the last two.
class ICSTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setLocaleIdentifier("en_US");
    }
    void TearDown() override { Device::useTemporaryFolder(); }
    // The result is dereferenced unchecked, so the components must form a real date. Call it only
    // after the zone is set.
    static NSDate local(int y, int mo, int d, int h, int mi, int s = 0) {
        NSDateComponents c;
        c.year = y;
        c.month = mo;
        c.day = d;
        c.hour = h;
        c.minute = mi;
        c.second = s;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
    MyUtilities utilities;
};

// Ends with the opening of the event, so the start line has to follow directly.
const char* const kHead =
    "BEGIN:VCALENDAR\n"
    "PRODID:-//Quillbook//Quillbook Invitation 1.0//EN\n"
    "VERSION:2.0\n"
    "CALSCALE:GREGORIAN\n"
    "METHOD:REQUEST\n"
    "BEGIN:VTIMEZONE\n"
    "TZID:Etc/GMT-8\n"
    "X-LIC-LOCATION:Etc/GMT-8\n"
    "BEGIN:STANDARD\n"
    "TZOFFSETFROM:+0800\n"
    "TZOFFSETTO:+0800\n"
    "TZNAME:WST\n"
    "END:STANDARD\n"
    "END:VTIMEZONE\n"
    "BEGIN:VEVENT\n";
// The stamps in this block are constants and not the current time, which is why whole texts can be
// compared.
const char* const kParticipants =
    "DTSTAMP:20100527T005600Z\n"
    "ORGANIZER;CN=Quillbook:mailto:organizer@example.invalid\n"
    "UID:5175696c6c626f6f6b2d696e7669746174696f6e2d74656d706c6174652d3031\n"
    "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;"
    "CN=guest@example.invalid;X-NUM-GUESTS=0:mailto:guest@example.invalid\n"
    "CREATED:20100527T005558Z\n";
const char* const kTail =
    "TRANSP:OPAQUE\n"
    "CATEGORIES:http://schemas.example.invalid/calendar/2010#event\n"
    "END:VEVENT\n"
    "END:VCALENDAR\n";

TEST_F(ICSTest, EventWithEverything) {
    EKEvent e;
    e.title = "Board meeting; Q3, \"final\"";
    e.location = "Room 2.14\\East";
    e.notes = "Agenda:\n1. Budget, plan; vote";
    // Odd seconds show that they reach the output: 14:30:15 becomes T143015.
    e.startDate = local(2026, 7, 1, 14, 30, 15);
    e.endDate = local(2026, 7, 1, 16, 0);
    // This date alone brings in the LAST-MODIFIED line; the event without it has none.
    e.editRecord().lastModifiedDate = local(2026, 6, 30, 8, 5, 9);
    // Local times of the device, labelled with the template's zone; texts as they stand.
    const std::string expected = std::string(kHead) +
                                 "DTSTART;TZID=Etc/GMT-8:20260701T143015\n"
                                 "DTEND;TZID=Etc/GMT-8:20260701T160000\n" +
                                 kParticipants +
                                 "DESCRIPTION;ENCODING=QUOTED-PRINTABLE:Agenda:\n1. Budget, plan; vote\n"
                                 "LAST-MODIFIED:20260630T080509\n"
                                 "LOCATION:Room 2.14\\East\n"
                                 "SEQUENCE:0\n"
                                 "STATUS:CONFIRMED\n"
                                 "SUMMARY:Board meeting; Q3, \"final\"\n" +
                                 kTail;
    // Comparing the whole text also fixes the order of the lines. The semicolons, quotes and
    // backslash get no escapes, and the line break in the notes splits the description over two
    // lines.
    EXPECT_EQ(utilities.getICSfile(e), expected);

    // Another device zone gives other clock times under the same label.
    Device::current().setTimeZoneName("Asia/Tokyo");
    // The event is unchanged, since its dates are points in time. 14:30:15 in Berlin in July is
    // 12:30:15 UTC and therefore 21:30:15 in Tokyo.
    const std::string tokyo = utilities.getICSfile(e);
    EXPECT_NE(tokyo.find("DTSTART;TZID=Etc/GMT-8:20260701T213015\n"), std::string::npos);
    // Lines end in a bare line feed, with no carriage return anywhere.
    EXPECT_EQ(tokyo.find('\r'), std::string::npos);
}

TEST_F(ICSTest, EventWithoutOptionalValues) {
    EKEvent e;
    e.startDate = local(2026, 12, 24, 0, 0);
    e.endDate = local(2026, 12, 25, 0, 0);
    const std::string expected = std::string(kHead) +
                                 "DTSTART;TZID=Etc/GMT-8:20261224T000000\n"
                                 "DTEND;TZID=Etc/GMT-8:20261225T000000\n" +
                                 kParticipants + "SEQUENCE:0\nSTATUS:CONFIRMED\n" + kTail;
    // Title, location, notes and modification date are unset, and each one drops its whole line;
    // SEQUENCE and STATUS are written regardless.
    EXPECT_EQ(utilities.getICSfile(e), expected);
    // Empty notes and location are present values and keep their lines.
    e.notes = "";
    e.location = "";
    const std::string withEmpty = utilities.getICSfile(e);
    // The line feeds on both sides of the search text demand a line with nothing after the colon.
    EXPECT_NE(withEmpty.find("\nDESCRIPTION;ENCODING=QUOTED-PRINTABLE:\n"), std::string::npos);
    EXPECT_NE(withEmpty.find("\nLOCATION:\n"), std::string::npos);
}

} // namespace
