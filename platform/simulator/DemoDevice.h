#pragma once
// The demo device: a new device folder filled with the shipped demo address book and with
// demo calendars and reminder lists made for the day it first starts, so that the
// application has contacts, events and reminders to work on at its first start.
#include <string>
#include "foundation/NSDate.h"

// Imports `bundleDemoFolder`/DemoContacts.vcf into the default (local) source and
// DemoContactsWork.vcf into a CardDAV source named "Work", each in one save, through the
// address book's own vCard import. A device that already has contacts is left as it is
// (true, and the report says so). `report` gets what was done or what failed.
bool seedDemoAddressBook(const std::string& bundleDemoFolder, std::string* report);

// The demo files whose source holds nobody yet (each comes in with one save), imported as
// seedDemoAddressBook does, whatever else the book holds: what a seeding cut short lacks.
bool importMissingDemoContacts(const std::string& bundleDemoFolder, std::string* report);

// Runs `bundleDemoFolder`/make-demo-calendar for the day of `today` in the device's time zone
// and imports what it writes through the device's iCalendar import: the calendars "Home",
// "Work" and the subscribed "Holidays", and the reminder lists "Errands" and "Work", each that
// the store does not hold yet (a file's calendar comes in with its items, in one commit; with
// every one there nothing is done). Every file is read before the first one is imported.
// `report` gets what was done or what failed.
bool seedDemoCalendars(const std::string& bundleDemoFolder, NSDate today, std::string* report);

// For `--demo`: seeds each part of the demo (the contacts; the calendars and reminder lists,
// for today) that this device was never given and whose store is empty, and records it in
// Device.plist ("DemoSeeded") once it is in. A part recorded is never seeded again, so a book
// its owner emptied stays empty; a part whose store holds anything (the owner's contacts), or
// cannot be read, is left alone. A part is recorded as begun ("DemoStarted") before its first
// file goes in: one begun and not recorded as in (a failed or killed seeding) is given the
// files it lacks by the next run, though its store is no longer empty. A read-only device is
// not seeded. True when nothing had to be done or the seeding
// worked; `report` names what was seeded, and is empty when nothing was done.
bool seedDemoDeviceIfNew(const std::string& bundleDemoFolder, std::string* report);
