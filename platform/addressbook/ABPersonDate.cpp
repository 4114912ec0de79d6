// Person dates with and without a year, as text for other programs and for the screens.
#include "addressbook/ABPerson.h"

#include <memory>
#include "foundation/NSCalendar.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// The calendar and the formatters of one zone, made once per thread (making them costs far more
// than using them, and a list names thousands of people by a date) and made again when the
// device's zone changes.
struct ZoneFormatting {
    std::string zone;
    Ref<NSCalendar> gregorian;
    NSDateFormatter day, dayWithoutYear, iso, isoWithoutYear;
};

NSDateFormatter& fixedDigits(NSDateFormatter& f, const Ref<NSTimeZone>& zone, const char* pattern) {
    f.setLocale(NSLocale::localeWithLocaleIdentifier("en_US_POSIX"));
    f.setTimeZone(zone);
    f.setDateFormat(pattern);
    return f;
}

// Fixed Gregorian digits in the device's zone: the date's own day wherever the device is.
ZoneFormatting& formatting() {
    thread_local std::unique_ptr<ZoneFormatting> cached;
    const Ref<NSTimeZone> zone = NSTimeZone::defaultTimeZone();
    if (!cached || cached->zone != zone->name()) {
        auto f = std::make_unique<ZoneFormatting>();
        f->zone = zone->name();
        f->gregorian = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
        f->gregorian->setTimeZone(zone);
        fixedDigits(f->day, zone, "yyyy-MM-dd");
        fixedDigits(f->dayWithoutYear, zone, "MM-dd");
        fixedDigits(f->iso, zone, "yyyy-MM-dd");
        fixedDigits(f->isoWithoutYear, zone, "--MM-dd");
        cached = std::move(f);
    }
    return *cached;
}

} // namespace

bool ABPersonDateHasNoYear(NSDate date) {
    return formatting().gregorian->componentsFromDate(NSCalendarUnitYear, date).year == kABPersonDateYearUnknown;
}

std::string ABPersonDateCreateISOString(NSDate date) {
    ZoneFormatting& f = formatting();
    return (ABPersonDateHasNoYear(date) ? f.isoWithoutYear : f.iso).stringFromDate(date);
}

std::string ABPersonDateCreateDisplayString(NSDate date) {
    ZoneFormatting& f = formatting();
    return (ABPersonDateHasNoYear(date) ? f.dayWithoutYear : f.day).stringFromDate(date);
}
