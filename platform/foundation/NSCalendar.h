#pragma once
// NSCalendar: Gregorian calendar arithmetic over ICU in a time zone and a locale. The current
// calendar uses the device's time zone and locale. A calendar may be shared between threads:
// every operation takes the calendar's own lock.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unicode/uversion.h>
#include <vector>
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/NSRange.h"
#include "foundation/Ref.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

class NSLocale;
class NSTimeZone;

inline const std::string NSCalendarIdentifierGregorian = "gregorian";
inline const std::string NSGregorianCalendar = NSCalendarIdentifierGregorian;

enum NSCalendarOptions : NSUInteger {
    // Adding: a field that runs over wraps within its range and carries nothing to larger ones.
    NSCalendarWrapComponents = 1UL << 0,
    NSWrapCalendarComponents = NSCalendarWrapComponents,
};

class NSCalendar : public std::enable_shared_from_this<NSCalendar> {
public:
    static Ref<NSCalendar> currentCalendar();
    static Ref<NSCalendar> autoupdatingCurrentCalendar() { return currentCalendar(); }
    // Null for an identifier other than the Gregorian one.
    static Ref<NSCalendar> calendarWithIdentifier(const std::string& identifier);
    // Same as calendarWithIdentifier (the platform's initializer).
    static Ref<NSCalendar> initWithCalendarIdentifier(const std::string& identifier) {
        return calendarWithIdentifier(identifier);
    }

    const std::string& calendarIdentifier() const { return identifier_; }
    Ref<NSTimeZone> timeZone() const;
    void setTimeZone(Ref<NSTimeZone> tz); // null: the default time zone
    Ref<NSLocale> locale() const;
    void setLocale(Ref<NSLocale> locale); // null: the current locale
    NSUInteger firstWeekday() const;      // 1 Sunday ... 7 Saturday; from the locale unless set
    void setFirstWeekday(NSUInteger weekday);
    NSUInteger minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(NSUInteger days);

    NSDateComponents componentsFromDate(NSCalendarUnit units, NSDate date) const;
    NSDateComponents componentsInTimeZoneFromDate(Ref<NSTimeZone> tz, NSDate date) const;
    NSInteger componentFromDate(NSCalendarUnit unit, NSDate date) const;
    // The difference from `from` to `to` in `units`, largest first: each unit takes as much of
    // the difference as fits and leaves the rest to the smaller ones. Negative when `to` is
    // earlier.
    NSDateComponents componentsFromDateToDateOptions(NSCalendarUnit units, NSDate from, NSDate to,
                                                     NSCalendarOptions options = {}) const;
    // Fields out of range run over into the next ones (month 13 is January of the next year,
    // day 0 the last day of the month before). Missing fields are those of 0001-01-01 00:00:00.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& comps) const;
    // Adds the fields largest first; a day past the end of the month becomes its last day.
    std::optional<NSDate> dateByAddingComponentsToDateOptions(const NSDateComponents& comps,
                                                              NSDate date,
                                                              NSCalendarOptions options = {}) const;
    std::optional<NSDate> dateByAddingUnitValueToDateOptions(NSCalendarUnit unit, NSInteger value,
                                                             NSDate date,
                                                             NSCalendarOptions options = {}) const;

    // The values `smaller` takes within the `larger` unit around `date` (days in the month:
    // Day in Month). {NSNotFound, 0} for pairs that make no sense.
    NSRange rangeOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger,
                                     NSDate date) const;
    // The position of `smaller` within `larger` (day 3 of the month is 3); NSNotFound when
    // the pair makes no sense.
    NSUInteger ordinalityOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger,
                                             NSDate date) const;
    // The start and the length of the `unit` (day, week, month, year, ...) holding `date`.
    bool rangeOfUnitStartDateIntervalForDate(NSCalendarUnit unit, NSDate* start,
                                             NSTimeInterval* interval, NSDate date) const;
    // The first moment of the day (midnight, or the first moment after a transition that skips
    // midnight).
    NSDate startOfDayForDate(NSDate date) const;

    bool isDateInToday(NSDate date) const;
    bool isDateInYesterday(NSDate date) const;
    bool isDateInTomorrow(NSDate date) const;
    bool isDateInWeekend(NSDate date) const;
    bool isDateInSameDayAsDate(NSDate a, NSDate b) const;
    NSComparisonResult compareDateToDateToUnitGranularity(NSDate a, NSDate b,
                                                          NSCalendarUnit unit) const;
    bool isDateEqualToDateToUnitGranularity(NSDate a, NSDate b, NSCalendarUnit unit) const {
        return compareDateToDateToUnitGranularity(a, b, unit) == NSOrderedSame;
    }

    // Names in the calendar's locale, Sunday (or January) first.
    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> veryShortWeekdaySymbols() const;
    std::vector<std::string> monthSymbols() const;
    std::vector<std::string> shortMonthSymbols() const;

    NSCalendar(const std::string& identifier, Ref<NSTimeZone> tz, Ref<NSLocale> locale);
    ~NSCalendar();
    NSCalendar(const NSCalendar&) = delete;
    NSCalendar& operator=(const NSCalendar&) = delete;

    // A copy with the same zone, locale and week settings.
    Ref<NSCalendar> copy() const;

private:
    void rebuild(); // makes cal_ for the current zone, locale and week settings
    std::optional<NSDate> startOfUnit(NSCalendarUnit unit, NSDate date) const;
    std::vector<std::string> symbols(int which) const;

    mutable std::mutex lock_;
    std::string identifier_;
    Ref<NSTimeZone> timeZone_;
    Ref<NSLocale> locale_;
    NSUInteger firstWeekday_ = 0;           // 0: from the locale
    NSUInteger minimumDaysInFirstWeek_ = 0; // 0: from the locale
    std::unique_ptr<icu::Calendar> cal_;
};
