#pragma once
// The simulator's `quillbook import ...` and `quillbook export ...` commands: a person's real
// contacts (vCard) and calendars (iCalendar) in and out of the device's stores.
#include <string>
#include <vector>
#include "addressbook/ABSource.h"

// args are what follows the command word; returns the process exit status and prints what it
// did (or a clear error) to standard output / standard error.
//
//   import FILE.vcf [--source NAME]   contacts into the named source (a new local source when
//                                     the device has none of that name) or the default source
//   import FILE.ics [--calendar NAME] [--subscribed]
//                                     events and to-dos into the calendar and reminder list
//                                     NAME (the file's calendar name, else its name, when not
//                                     given), made when new: local, or read-only subscriptions;
//                                     what could not be read is warned on standard error
//                                     A file is a calendar or contacts by its content (after a
//                                     byte-order mark, which may be of UTF-16 or UTF-32).
//   export --contacts FILE.vcf        every contact and group into one vCard file
//   export --calendar NAME FILE.ics   the calendar and reminder list NAME into one file
//   export DIR                        DIR/contacts.vcf and DIR/NAME.ics for each calendar
//                                     (DIR is created when missing)
int simulatorImport(const std::vector<std::string>& args);
int simulatorExport(const std::vector<std::string>& args);

// vCard data into the source `sourceName` of the current device's address book (created with
// `sourceType` when the device has no source of that name; the default source for an empty
// name), in one save. On success `report` says what was imported; on failure it holds the
// error. Shared by the import command and the demo device.
bool importContactsIntoDevice(const std::string& vcardData, const std::string& sourceName,
                              ABSourceType sourceType, std::string* report);

// The text of an iCalendar file `path` into the current device's calendar store (see import
// above): what can be read comes in, each fault is a warning ("FILE:LINE: PROPERTY: what, and
// what was done") in `warnings`. On success `report` says what was imported and where; on
// failure (a file that holds no calendar) it holds the error and nothing was stored.
bool importCalendarIntoDevice(const std::string& path, const std::string& text, const std::string& calendarName,
                              bool subscribed, std::string* report, std::vector<std::string>* warnings = nullptr);
// The same, reading the file first (a file that cannot be read says the system's reason).
bool importCalendarIntoDevice(const std::string& path, const std::string& calendarName, bool subscribed,
                              std::string* report, std::vector<std::string>* warnings = nullptr);
