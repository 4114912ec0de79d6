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
    // New calendars are read-only subscriptions.
    bool subscribed = false;
};

struct EKICalendarImportResult {
    long events = 0;    // series and single events
    long reminders = 0;
};

// Reads the whole file first; any error ("FILE:LINE: what", the file's physical line) stores
// nothing. Unknown properties are ignored. Times without TZID or Z are clock times of the
// calendar's X-WR-TIMEZONE when it names a zone that is known, else of the device's zone; a
// changed occurrence with STATUS:CANCELLED takes that occurrence away from its series.
bool EKICalendarImportFile(const Ref<EKEventStore>& store, const std::string& path,
                           const EKICalendarImportOptions& options, EKICalendarImportResult* result,
                           NSError* error = nullptr);
// The file text of the named calendar's events, or of the reminder list of that name when it
// holds reminders; both when events and reminders share the name.
bool EKICalendarExportCalendar(const Ref<EKEventStore>& store, const std::string& calendarName,
                               std::string* text, NSError* error = nullptr);
