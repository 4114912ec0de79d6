/*
 * Turns locale identifiers into shared locale objects and answers questions about them through
 * ICU. Lookups by identifier go through one factory, which tries the calling thread's last answer,
 * then a map shared by the process under a mutex, and only then has ICU parse the identifier. The
 * instance methods just read the ICU locale the object holds, so they take no lock. Objects are
 * keyed by the identifier as written, so "en-US" and "en_US" are two objects whose ICU locales
 * agree.
 */
#include "foundation/NSLocale.h"

#include <map>
#include <mutex>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include "foundation/Device.h"
#include "foundation/ICUBridge.h"

icu::Locale icuLocaleFromIdentifier(const std::string& identifier) {
    // Identifiers may use '-' (language tags) or '_' between their parts; keywords follow '@'.
    std::string id = identifier;
    // Without an '@' this is npos and the loop covers the whole string. Dashes after it belong to
    // keyword values and stay: "de-DE@x=a-b" becomes "de_DE@x=a-b".
    const size_t at = id.find('@');
    for (size_t i = 0; i < id.size() && i < at; ++i)
        if (id[i] == '-') id[i] = '_';
    return icu::Locale::createCanonical(id.c_str());
}

NSLocale::NSLocale(std::string identifier, std::unique_ptr<icu::Locale> locale)
    : identifier_(std::move(identifier)), locale_(std::move(locale)) {}

// Defined here because the header only declares icu::Locale, and unique_ptr needs the complete
// type to delete it.
NSLocale::~NSLocale() = default;

Ref<NSLocale> NSLocale::localeWithLocaleIdentifier(const std::string& identifier) {
    // The current locale is asked for on every comparison: each thread keeps its last answer.
    thread_local Ref<NSLocale> last;
    if (last && last->identifier_ == identifier) return last;
    // Locales never change, so one object per identifier serves every caller.
    static std::mutex lock;
    static std::map<std::string, Ref<NSLocale>> cache;
    // Held while a new locale is built too, so two threads asking for the same identifier cannot
    // both add it.
    std::lock_guard<std::mutex> g(lock);
    auto it = cache.find(identifier);
    if (it != cache.end()) return last = it->second;
    auto loc = last = std::make_shared<NSLocale>(
        identifier, std::make_unique<icu::Locale>(icuLocaleFromIdentifier(identifier)));
    // Once 1024 are stored, a further identifier still gets a locale, but an unshared one: two
    // calls may return different objects, so compare identifiers and not pointers.
    if (cache.size() < 1024) cache.emplace(identifier, loc); // bounded: ids may come from outside
    return loc;
}

Ref<NSLocale> NSLocale::currentLocale() {
    return localeWithLocaleIdentifier(Device::current().localeIdentifier());
}

Ref<NSLocale> NSLocale::systemLocale() { return localeWithLocaleIdentifier(""); }

std::vector<std::string> NSLocale::preferredLanguages() {
    return Device::current().preferredLanguages();
}

std::vector<std::string> NSLocale::availableLocaleIdentifiers() {
    std::vector<std::string> ids;
    int32_t n = 0;
    // The array belongs to ICU and must not be freed; the names are copied out of it.
    const icu::Locale* all = icu::Locale::getAvailableLocales(n);
    ids.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) ids.emplace_back(all[i].getName());
    return ids;
}

std::string NSLocale::canonicalLocaleIdentifierFromString(const std::string& s) {
    return icuLocaleFromIdentifier(s).getName();
}

std::string NSLocale::languageCode() const { return locale_->getLanguage(); }
std::string NSLocale::countryCode() const { return locale_->getCountry(); }
std::string NSLocale::scriptCode() const { return locale_->getScript(); }

namespace {
std::string symbol(const icu::Locale& loc, icu::DecimalFormatSymbols::ENumberFormatSymbol which,
                   const char* fallback) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols sym(loc, status);
    // Only real errors count here: ICU's warnings, such as having used default data, do not
    // satisfy U_FAILURE.
    if (U_FAILURE(status)) return fallback;
    return fromICU(sym.getSymbol(which));
}
} // namespace

std::string NSLocale::decimalSeparator() const {
    return symbol(*locale_, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, ".");
}

std::string NSLocale::groupingSeparator() const {
    return symbol(*locale_, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, ",");
}

// The argument says what is named, this locale in which language: a "de" locale names "de_DE" as
// "Deutsch (Deutschland)".
std::string NSLocale::localizedStringForLocaleIdentifier(const std::string& identifier) const {
    icu::UnicodeString name;
    icuLocaleFromIdentifier(identifier).getDisplayName(*locale_, name);
    return fromICU(name);
}

std::string NSLocale::localizedStringForLanguageCode(const std::string& code) const {
    icu::UnicodeString name;
    icu::Locale(code.c_str()).getDisplayLanguage(*locale_, name);
    return fromICU(name);
}

std::string NSLocale::localizedStringForCountryCode(const std::string& code) const {
    icu::UnicodeString name;
    // The language is left empty because only the region matters for the name.
    icu::Locale("", code.c_str()).getDisplayCountry(*locale_, name);
    return fromICU(name);
}
