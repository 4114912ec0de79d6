#pragma once
// The simulator's `quillbook import ...` and `quillbook export ...` commands: a person's real
// contacts (vCard) and calendars (iCalendar) in and out of the device's stores.
#include <string>
#include <vector>

// args are what follows the command word; returns the process exit status and prints what it
// did (or a clear error) to standard output / standard error.
int simulatorImport(const std::vector<std::string>& args);
int simulatorExport(const std::vector<std::string>& args);
