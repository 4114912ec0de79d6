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
//   export --contacts FILE.vcf        every contact and group into one vCard file
//   export DIR                        DIR/contacts.vcf (DIR is created when missing)
int simulatorImport(const std::vector<std::string>& args);
int simulatorExport(const std::vector<std::string>& args);

// vCard data into the source `sourceName` of the current device's address book (created with
// `sourceType` when the device has no source of that name; the default source for an empty
// name), in one save. On success `report` says what was imported; on failure it holds the
// error. Shared by the import command and the demo device.
bool importContactsIntoDevice(const std::string& vcardData, const std::string& sourceName,
                              ABSourceType sourceType, std::string* report);
