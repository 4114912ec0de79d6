#pragma once
// NSTimeZone: a named zone of the time-zone database (through ICU). Zones are immutable and
// shared; the system zone is the device's (Device::current().timeZoneName()).
#include <memory>
#include <optional>
#include <string>
#include <unicode/uversion.h>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

class NSLocale;

enum NSTimeZoneNameStyle {
    NSTimeZoneNameStyleStandard = 0,
    NSTimeZoneNameStyleShortStandard = 1,
    NSTimeZoneNameStyleDaylightSaving = 2,
    NSTimeZoneNameStyleShortDaylightSaving = 3,
    NSTimeZoneNameStyleGeneric = 4,
    NSTimeZoneNameStyleShortGeneric = 5,
};

class NSTimeZone {
public:
    // The device's zone; GMT when the device names a zone that does not exist.
    static Ref<NSTimeZone> systemTimeZone();
    // The zone set with setDefaultTimeZone, else the system zone.
    static Ref<NSTimeZone> defaultTimeZone();
    static Ref<NSTimeZone> localTimeZone() { return defaultTimeZone(); }
    static void setDefaultTimeZone(Ref<NSTimeZone> tz); // null returns to the system zone
    static void resetSystemTimeZone() {} // the system zone is read from the device every time

    // Null for a name the database does not know.
    static Ref<NSTimeZone> timeZoneWithName(const std::string& name);
    // "EST", "CET", "UTC", ...; null when the abbreviation is unknown.
    static Ref<NSTimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);
    // A fixed offset, named like "GMT+0100"; null beyond ±18 hours.
    static Ref<NSTimeZone> timeZoneForSecondsFromGMT(NSInteger seconds);
    static Ref<NSTimeZone> UTC();
    static Ref<NSTimeZone> GMT();
    static std::vector<std::string> knownTimeZoneNames();

    const std::string& name() const { return name_; }
    NSInteger secondsFromGMT() const { return secondsFromGMTForDate(NSDate::date()); }
    NSInteger secondsFromGMTForDate(NSDate date) const;
    // The short name as the platform shows it in English ("EST", "GMT+1").
    std::string abbreviation() const { return abbreviationForDate(NSDate::date()); }
    std::string abbreviationForDate(NSDate date) const;
    bool isDaylightSavingTime() const { return isDaylightSavingTimeForDate(NSDate::date()); }
    bool isDaylightSavingTimeForDate(NSDate date) const;
    NSTimeInterval daylightSavingTimeOffsetForDate(NSDate date) const;
    std::optional<NSDate> nextDaylightSavingTimeTransitionAfterDate(NSDate date) const;
    // The zone's name for people in `locale` (the current locale when null).
    std::string localizedNameLocale(NSTimeZoneNameStyle style, Ref<NSLocale> locale) const;
    bool isEqualToTimeZone(const NSTimeZone& other) const { return name_ == other.name_; }
    std::string description() const;

    const icu::TimeZone& icuTimeZone() const { return *zone_; }

    NSTimeZone(std::string name, std::unique_ptr<icu::TimeZone> zone);
    ~NSTimeZone();

private:
    std::string name_;
    std::unique_ptr<icu::TimeZone> zone_;
};
