#pragma once
// The platform's own texts (system bar items and tab items, Back, Delete, Cancel, the More list
// and its Edit screen) in the device's language. The catalogue is keyed by the English text and
// chosen by the device's first preferred language ("ja", "ja-JP" and "ja_JP" all choose
// Japanese). A language or a text the catalogue does not hold comes back as the English text.
#include <string>

std::string UIKitLocalizedString(const std::string& english);
// The same for a given language code, for callers that already know it.
std::string UIKitLocalizedStringForLanguage(const std::string& english, const std::string& language);
