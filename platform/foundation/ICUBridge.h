#pragma once
// Conversions between this layer's values and ICU's: UTF-8 texts and UnicodeString, NSDate and
// UDate (milliseconds since 1970). Internal to the Foundation library.
#include <string>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>
#include "foundation/NSDate.h"

inline icu::UnicodeString toICU(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

inline std::string fromICU(const icu::UnicodeString& u) {
    std::string s;
    u.toUTF8String(s);
    return s;
}

inline UDate toUDate(const NSDate& d) { return d.timeIntervalSince1970() * 1000.0; }
inline NSDate fromUDate(UDate u) { return NSDate::dateWithTimeIntervalSince1970(u / 1000.0); }

// An ICU locale from a platform identifier ("en_US", "de-DE", "sv", "de_DE@collation=phonebook").
icu::Locale icuLocaleFromIdentifier(const std::string& identifier);
