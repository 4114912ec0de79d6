// The iCalendar text of an invitation to one event, on a fixed template: one fixed time zone
// and fixed organizer, attendee, identifier and category lines around the event's own times,
// notes, location and title. Nothing in the application calls it.
#include "Classes/MyUtilities.h"

#include "eventkit/EKEvent.h"

namespace {

// The template's fixed lines. The times are the device's local times, labelled with this
// zone whatever the device's zone is.
const char* const kHead[] = {
    "BEGIN:VCALENDAR",
    "PRODID:-//Quillbook//Quillbook Invitation 1.0//EN",
    "VERSION:2.0",
    "CALSCALE:GREGORIAN",
    "METHOD:REQUEST",
    "BEGIN:VTIMEZONE",
    "TZID:Etc/GMT-8",
    "X-LIC-LOCATION:Etc/GMT-8",
    "BEGIN:STANDARD",
    "TZOFFSETFROM:+0800",
    "TZOFFSETTO:+0800",
    "TZNAME:WST",
    "END:STANDARD",
    "END:VTIMEZONE",
    "BEGIN:VEVENT",
};

const char* const kParticipants[] = {
    "DTSTAMP:20100527T005600Z",
    "ORGANIZER;CN=Quillbook:mailto:organizer@example.invalid",
    "UID:5175696c6c626f6f6b2d696e7669746174696f6e2d74656d706c6174652d3031",
    "ATTENDEE;CUTYPE=INDIVIDUAL;ROLE=REQ-PARTICIPANT;PARTSTAT=NEEDS-ACTION;RSVP=TRUE;"
    "CN=guest@example.invalid;X-NUM-GUESTS=0:mailto:guest@example.invalid",
    "CREATED:20100527T005558Z",
};

const char* const kTail[] = {
    "TRANSP:OPAQUE",
    "CATEGORIES:http://schemas.example.invalid/calendar/2010#event",
    "END:VEVENT",
    "END:VCALENDAR",
};

} // namespace

std::string MyUtilities::getICSfile(const EKEvent& event) {
    std::string out;
    auto line = [&](const std::string& l) {
        out += l;
        out += '\n';
    };
    for (const char* l : kHead) line(l);
    line("DTSTART;TZID=Etc/GMT-8:" + getStringFromNSDate(event.startDate));
    line("DTEND;TZID=Etc/GMT-8:" + getStringFromNSDate(event.endDate));
    for (const char* l : kParticipants) line(l);
    // The notes go in as they stand: the encoding is named, not applied.
    if (event.notes) line("DESCRIPTION;ENCODING=QUOTED-PRINTABLE:" + *event.notes);
    if (event.lastModifiedDate()) line("LAST-MODIFIED:" + getStringFromNSDate(*event.lastModifiedDate()));
    if (event.location) line("LOCATION:" + *event.location);
    line("SEQUENCE:0");
    line("STATUS:CONFIRMED");
    if (!event.title.empty()) line("SUMMARY:" + event.title);
    for (const char* l : kTail) line(l);
    return out;
}
