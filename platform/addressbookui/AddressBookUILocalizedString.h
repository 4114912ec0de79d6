#pragma once
// The texts of the platform's address-book screens (the person viewer, the new-person screen,
// the people picker) in the device's language, keyed by the English text. The screens keep a
// table of their own, so an application's catalogue that gives the same English word another
// sense ("First" of a list of positions) does not change them. Texts this table does not hold
// come from the platform's general table; a language neither holds gives the English text.
#include <string>

std::string AddressBookUILocalizedString(const std::string& english);
std::string AddressBookUILocalizedStringForLanguage(const std::string& english, const std::string& language);
