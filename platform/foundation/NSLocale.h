#pragma once
// NSLocale: a locale identifier and what ICU knows about it. Locales are immutable and shared;
// the current locale is the device's (Device::current().localeIdentifier()).
#include <memory>
#include <string>
#include <unicode/uversion.h>
#include <vector>
#include "foundation/Ref.h"

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

class NSLocale {
public:
    static Ref<NSLocale> currentLocale();
    static Ref<NSLocale> autoupdatingCurrentLocale() { return currentLocale(); }
    static Ref<NSLocale> systemLocale(); // the neutral locale, identifier ""
    static Ref<NSLocale> localeWithLocaleIdentifier(const std::string& identifier);
    // The device's preferred languages, most preferred first ("en", "de", ...).
    static std::vector<std::string> preferredLanguages();
    static std::vector<std::string> availableLocaleIdentifiers();
    // "en-US" -> "en_US", "DE_de" -> "de_DE".
    static std::string canonicalLocaleIdentifierFromString(const std::string& s);

    const std::string& localeIdentifier() const { return identifier_; }
    std::string languageCode() const;
    std::string countryCode() const; // "" when the identifier has no region
    std::string scriptCode() const;
    std::string decimalSeparator() const;
    std::string groupingSeparator() const;
    // Names for people who read this locale ("German (Germany)", "Deutsch").
    std::string localizedStringForLocaleIdentifier(const std::string& identifier) const;
    std::string localizedStringForLanguageCode(const std::string& code) const;
    std::string localizedStringForCountryCode(const std::string& code) const;

    const icu::Locale& icuLocale() const { return *locale_; }

    NSLocale(std::string identifier, std::unique_ptr<icu::Locale> locale);
    ~NSLocale();

private:
    std::string identifier_;
    std::unique_ptr<icu::Locale> locale_;
};
