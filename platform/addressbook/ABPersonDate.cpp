// Person dates with and without a year, as text for other programs and for the screens.
#include "addressbook/ABPerson.h"

#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// Fixed Gregorian digits in the device's zone: the date's own day wherever the device is.
std::string formatted(NSDate date, const char* pattern) {
    NSDateFormatter f;
    f.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    f.setTimeZone(NSTimeZone::defaultTimeZone());
    f.setDateFormat(pattern);
    return f.stringFromDate(date);
}

} // namespace

bool ABPersonDateHasNoYear(NSDate date) {
    const Ref<NSCalendar> gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    gregorian->setTimeZone(NSTimeZone::defaultTimeZone());
    return gregorian->componentsFromDate(NSCalendarUnitYear, date).year == kABPersonDateYearUnknown;
}

std::string ABPersonDateCreateISOString(NSDate date) {
    return formatted(date, ABPersonDateHasNoYear(date) ? "--MM-dd" : "yyyy-MM-dd");
}

std::string ABPersonDateCreateDisplayString(NSDate date) {
    return formatted(date, ABPersonDateHasNoYear(date) ? "MM-dd" : "yyyy-MM-dd");
}
