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

// Runs `bundleDemoFolder`/make-demo-calendar for the day of `today` in the device's time zone
// and imports what it writes through the device's iCalendar import: the calendars "Home",
// "Work" and the subscribed "Holidays", and the reminder lists "Errands" and "Work". Every
// file is read before the first one is imported. `report` gets what was done or what failed.
bool seedDemoCalendars(const std::string& bundleDemoFolder, NSDate today, std::string* report);

// For `--demo`: seeds the device only when it is new (its address-book store does not exist
// yet), so that a device the person already uses is never touched; the calendars likewise,
// for today, when the device has no event store yet. True when nothing had to be done or the
// seeding worked; `report` is empty when nothing was done.
bool seedDemoDeviceIfNew(const std::string& bundleDemoFolder, std::string* report);
