#pragma once
// The texts of the platform's event screens (the event viewer, the event editor, the calendar
// chooser) in the device's language, keyed by the English text. Texts this table does not hold
// (Done, Cancel, Edit, Delete, OK) come from the platform's general table; a language neither
// holds comes back as the English text.
#include <string>
#include <vector>

std::string EventKitUILocalizedString(const std::string& english);
std::string EventKitUILocalizedStringForLanguage(const std::string& english, const std::string& language);
// The localized pattern with each "%@" replaced by the next argument, in order.
std::string EventKitUILocalizedFormat(const std::string& english, const std::vector<std::string>& arguments);
