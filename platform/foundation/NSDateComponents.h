#pragma once
// NSDateComponents: a date taken apart into calendar fields, or the fields of a difference.
// A field that was not asked for or not given holds NSDateComponentUndefined.
#include <optional>
#include "foundation/NSDate.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/Ref.h"

class NSCalendar;
class NSTimeZone;

enum NSCalendarUnit : NSUInteger {
    NSCalendarUnitEra = 1UL << 1,
    NSCalendarUnitYear = 1UL << 2,
    NSCalendarUnitMonth = 1UL << 3,
    NSCalendarUnitDay = 1UL << 4,
    NSCalendarUnitHour = 1UL << 5,
    NSCalendarUnitMinute = 1UL << 6,
    NSCalendarUnitSecond = 1UL << 7,
    NSCalendarUnitWeekday = 1UL << 9,
    NSCalendarUnitWeekdayOrdinal = 1UL << 10,
    NSCalendarUnitQuarter = 1UL << 11,
    NSCalendarUnitWeekOfMonth = 1UL << 12,
    NSCalendarUnitWeekOfYear = 1UL << 13,
    NSCalendarUnitYearForWeekOfYear = 1UL << 14,
    NSCalendarUnitNanosecond = 1UL << 15,
    NSCalendarUnitCalendar = 1UL << 20,
    NSCalendarUnitTimeZone = 1UL << 21,

    // The older names.
    NSEraCalendarUnit = NSCalendarUnitEra,
    NSYearCalendarUnit = NSCalendarUnitYear,
    NSMonthCalendarUnit = NSCalendarUnitMonth,
    NSDayCalendarUnit = NSCalendarUnitDay,
    NSHourCalendarUnit = NSCalendarUnitHour,
    NSMinuteCalendarUnit = NSCalendarUnitMinute,
    NSSecondCalendarUnit = NSCalendarUnitSecond,
    NSWeekCalendarUnit = 1UL << 8, // the week of the year, read through `week`
    NSWeekdayCalendarUnit = NSCalendarUnitWeekday,
    NSWeekdayOrdinalCalendarUnit = NSCalendarUnitWeekdayOrdinal,
    NSQuarterCalendarUnit = NSCalendarUnitQuarter,
    NSWeekOfMonthCalendarUnit = NSCalendarUnitWeekOfMonth,
    NSWeekOfYearCalendarUnit = NSCalendarUnitWeekOfYear,
    NSYearForWeekOfYearCalendarUnit = NSCalendarUnitYearForWeekOfYear,
    NSCalendarCalendarUnit = NSCalendarUnitCalendar,
    NSTimeZoneCalendarUnit = NSCalendarUnitTimeZone,
};

constexpr NSCalendarUnit operator|(NSCalendarUnit a, NSCalendarUnit b) {
    return NSCalendarUnit(NSUInteger(a) | NSUInteger(b));
}
constexpr NSCalendarUnit operator&(NSCalendarUnit a, NSCalendarUnit b) {
    return NSCalendarUnit(NSUInteger(a) & NSUInteger(b));
}
inline NSCalendarUnit& operator|=(NSCalendarUnit& a, NSCalendarUnit b) { return a = a | b; }

inline constexpr NSInteger NSDateComponentUndefined = NSIntegerMax;
inline constexpr NSInteger NSUndefinedDateComponent = NSDateComponentUndefined;

class NSDateComponents {
public:
    NSInteger era = NSDateComponentUndefined;
    NSInteger year = NSDateComponentUndefined;
    NSInteger month = NSDateComponentUndefined;
    NSInteger day = NSDateComponentUndefined;
    NSInteger hour = NSDateComponentUndefined;
    NSInteger minute = NSDateComponentUndefined;
    NSInteger second = NSDateComponentUndefined;
    NSInteger nanosecond = NSDateComponentUndefined;
    NSInteger weekday = NSDateComponentUndefined;        // 1 Sunday ... 7 Saturday
    NSInteger weekdayOrdinal = NSDateComponentUndefined; // 2: the second such weekday of the month
    NSInteger quarter = NSDateComponentUndefined;
    NSInteger weekOfMonth = NSDateComponentUndefined;
    NSInteger weekOfYear = NSDateComponentUndefined;
    NSInteger yearForWeekOfYear = NSDateComponentUndefined;
    NSInteger week = NSDateComponentUndefined; // the older name of the week of the year
    bool leapMonth = false;
    Ref<NSCalendar> calendar; // used by date(); none: the current calendar
    Ref<NSTimeZone> timeZone; // none: the calendar's zone

    // One field by its unit (a single unit); NSDateComponentUndefined for others.
    NSInteger valueForComponent(NSCalendarUnit unit) const;
    void setValueForComponent(NSInteger value, NSCalendarUnit unit);
    // The date these components make in `calendar` (or the current calendar).
    std::optional<NSDate> date() const;

    // Same fields and the same zone name.
    bool isEqual(const NSDateComponents& other) const;
    bool operator==(const NSDateComponents& other) const { return isEqual(other); }
};
