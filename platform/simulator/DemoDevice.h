#pragma once
// The demo device: a new device folder filled with the shipped demo address book, so that
// the application has contacts to work on at its first start.
#include <string>

// Imports `bundleDemoFolder`/DemoContacts.vcf into the default (local) source and
// DemoContactsWork.vcf into a CardDAV source named "Work", each in one save, through the
// address book's own vCard import. A device that already has contacts is left as it is
// (true, and the report says so). `report` gets what was done or what failed.
bool seedDemoAddressBook(const std::string& bundleDemoFolder, std::string* report);

// For `--demo`: seeds the device only when it is new (its address-book store does not exist
// yet), so that a device the person already uses is never touched. True when nothing had to
// be done or the seeding worked; `report` is empty when nothing was done.
bool seedDemoDeviceIfNew(const std::string& bundleDemoFolder, std::string* report);
