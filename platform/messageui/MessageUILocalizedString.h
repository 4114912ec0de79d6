#pragma once
// The texts of the platform's composers in the device's language, keyed by the English text.
// Texts this table does not hold (Cancel, OK) come from the platform's general table; a
// language neither holds comes back as the English text.
#include <string>

std::string MessageUILocalizedString(const std::string& english);
std::string MessageUILocalizedStringForLanguage(const std::string& english, const std::string& language);
