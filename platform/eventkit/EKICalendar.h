#pragma once
// iCalendar files (RFC 5545) in and out of the store, through libical: VEVENT and VTODO with
// RRULE, EXDATE, RDATE (read as events of their own), RECURRENCE-ID, VALARM and TZID with their
// VTIMEZONE; all-day events as DATE.
// Location alarms travel in the X- properties below, which other readers ignore.
#include <string>
#include <vector>
#include "foundation/NSError.h"
#include "foundation/Ref.h"

class EKEventStore;

// On a VALARM: the place's title, "latitude;longitude", the radius in metres, and "ENTER" or
// "LEAVE".
inline const char* const kEKICalendarAlarmLocationTitle = "X-QUILLBOOK-LOCATION-TITLE";
inline const char* const kEKICalendarAlarmLocationGeo = "X-QUILLBOOK-LOCATION-GEO";
inline const char* const kEKICalendarAlarmLocationRadius = "X-QUILLBOOK-LOCATION-RADIUS";
inline const char* const kEKICalendarAlarmProximity = "X-QUILLBOOK-PROXIMITY";

struct EKICalendarImportOptions {
    // The calendar (events) and reminder list (to-dos) to import into, made when absent;
    // empty: the file's X-WR-CALNAME, else the file's name without its extension.
    std::string calendarName;
    // New calendars are read-only subscriptions, and an existing subscription of the name is
    // refreshed: it then holds exactly the file's items (see EKICalendarImportResult). An
    // existing calendar or list that would take items of the file must be subscribed exactly
    // when this is asked for: a subscription's items come only from its feed, and a feed never
    // writes into a calendar of one's own. Otherwise the import fails and changes nothing.
    bool subscribed = false;
};

struct EKICalendarImportResult {
    // With `subscribed`, into a subscribed calendar of the name that exists: the calendar (and
    // the reminder list of the name, when subscribed) now holds exactly the file's items. Items
    // are counted as stored: series, single events, changed occurrences and reminders.
    bool refreshed = false;
    long added = 0, changed = 0, removed = 0, unchanged = 0;
    long repeated = 0; // items whose UID (and occurrence) an earlier item of the file has
    long events = 0;    // series and single events
    long reminders = 0;
    long changedOccurrences = 0; // changed or cancelled occurrences of series the calendar held already
    long leftOut = 0;   // items of the file that did not come in
    // Items whose UID the calendar or reminder list already held: they came in as copies under
    // new UIDs.
    long copies = 0;
    // Older versions of an item the file holds again (a lower SEQUENCE, an earlier LAST-MODIFIED
    // or DTSTAMP, or else earlier in the file): they came in as copies, the newest kept the UID.
    long olderVersions = 0;
    // What was read otherwise than written, each "FILE:LINE: PROPERTY: what, and what was
    // done" (the file's physical line), in the order of the file.
    std::vector<std::string> warnings;
    // The calendar (events) and reminder list (to-dos) the items went into, and whether the
    // import made them; no calendar is made for a file without events, nor a list for one
    // without to-dos.
    std::string calendarName;
    bool madeCalendar = false, madeReminderList = false;
};

// Reads the whole file first and brings in everything it can read: a property that cannot be
// read is left out of its item, an item that cannot be placed is left out, and each is told in
// `result->warnings`. Fails, storing nothing, only for a file that cannot be read or holds no
// calendar, or when the store refuses the items ("FILE: what"); the items come in with one
// commit. Unknown properties are ignored. Times without TZID or Z are clock times of the
// calendar's X-WR-TIMEZONE when it names a zone that is known, else of the device's zone; a
// changed occurrence changes the occurrence of its series in the file or in the calendar
// (STATUS:CANCELLED takes it away), and one whose series is in neither comes in as a detached
// occurrence of its own, which a later import of its series joins. Two imports that make one
// calendar at once end with one: the one that commits second imports again, into the
// calendar the first made, as any import into it would (its items copies of the UIDs held
// there, or a subscription's refresh). The calendar properties the file brings are written
// in the commit of its items.
bool EKICalendarImportFile(const Ref<EKEventStore>& store, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result,
                           NSError* error = nullptr);
// The same for text read elsewhere; `fileName` names it in messages and, without a calendar
// name of the options or the file, gives the calendar's name (without its extension).
bool EKICalendarImportText(const Ref<EKEventStore>& store, const std::string& text, const std::string& fileName,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result,
                           NSError* error = nullptr);
// The file text of the named calendar's events, or of the reminder list of that name when it
// holds reminders; both when events and reminders share the name.
bool EKICalendarExportCalendar(const Ref<EKEventStore>& store, const std::string& calendarName,
                               std::string* text, NSError* error = nullptr);
