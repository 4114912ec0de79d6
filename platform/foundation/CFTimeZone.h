#pragma once
// The CoreFoundation side of time zones and locales. CF time zones and locales are the same
// objects as NSTimeZone and NSLocale, so these are thin inline forms of their methods.
#include <string>
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

using CFTimeZoneRef = Ref<NSTimeZone>;
using CFLocaleRef = Ref<NSLocale>;
using CFTimeZoneNameStyle = NSTimeZoneNameStyle;

inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleStandard = NSTimeZoneNameStyleStandard;
inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleShortStandard = NSTimeZoneNameStyleShortStandard;
inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleDaylightSaving = NSTimeZoneNameStyleDaylightSaving;
inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleShortDaylightSaving =
    NSTimeZoneNameStyleShortDaylightSaving;
inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleGeneric = NSTimeZoneNameStyleGeneric;
inline constexpr CFTimeZoneNameStyle kCFTimeZoneNameStyleShortGeneric = NSTimeZoneNameStyleShortGeneric;

inline CFTimeZoneRef CFTimeZoneCopySystem() { return NSTimeZone::systemTimeZone(); }
inline CFTimeZoneRef CFTimeZoneCopyDefault() { return NSTimeZone::defaultTimeZone(); }
inline CFLocaleRef CFLocaleCopyCurrent() { return NSLocale::currentLocale(); }

// The zone's name for people in `locale` ("" for a null zone).
inline std::string CFTimeZoneCopyLocalizedName(const CFTimeZoneRef& tz, CFTimeZoneNameStyle style,
                                               const CFLocaleRef& locale) {
    return tz ? tz->localizedNameLocale(style, locale) : std::string();
}
