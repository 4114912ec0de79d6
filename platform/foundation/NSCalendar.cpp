/*
 * Implements calendar arithmetic on top of one ICU Gregorian calendar held by each NSCalendar.
 * Tables map calendar units to ICU fields and component members, so that splitting, building,
 * adding and differencing dates share the same loops. The ICU object is mutable scratch space: a
 * method takes the lock, sets a time or fields, and reads the result before letting go. Because
 * the lock is not recursive, a method that calls another locking method does so without holding
 * it, whereas startOfUnit expects it held. Non-finite dates and ICU errors mostly come back as
 * empty results.
 */
#include "foundation/NSCalendar.h"

#include <climits>
#include <cmath>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include "foundation/ICUBridge.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// How a unit maps to an ICU field and to a member of NSDateComponents. ICU counts months
// from 0; the platform from 1.
struct UnitField {
    NSCalendarUnit unit;
    UCalendarDateFields field;
    NSInteger NSDateComponents::*member;
    // Added when reading from ICU and subtracted when setting, so March is 2 in ICU and 3 in the
    // components. Differences and added amounts are counts, not positions, and leave it out.
    int offset;
};

// Largest first: the order in which fields are set, added and differenced.
const UnitField kFields[] = {
    {NSCalendarUnitEra, UCAL_ERA, &NSDateComponents::era, 0},
    {NSCalendarUnitYear, UCAL_YEAR, &NSDateComponents::year, 0},
    {NSCalendarUnitMonth, UCAL_MONTH, &NSDateComponents::month, 1},
    {NSCalendarUnitDay, UCAL_DATE, &NSDateComponents::day, 0},
    {NSCalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR, &NSDateComponents::weekOfYear, 0},
    {NSWeekCalendarUnit, UCAL_WEEK_OF_YEAR, &NSDateComponents::week, 0},
    {NSCalendarUnitWeekOfMonth, UCAL_WEEK_OF_MONTH, &NSDateComponents::weekOfMonth, 0},
    {NSCalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY, &NSDateComponents::yearForWeekOfYear, 0},
    {NSCalendarUnitWeekday, UCAL_DAY_OF_WEEK, &NSDateComponents::weekday, 0},
    {NSCalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, &NSDateComponents::weekdayOrdinal,
     0},
    {NSCalendarUnitHour, UCAL_HOUR_OF_DAY, &NSDateComponents::hour, 0},
    {NSCalendarUnitMinute, UCAL_MINUTE, &NSDateComponents::minute, 0},
    {NSCalendarUnitSecond, UCAL_SECOND, &NSDateComponents::second, 0},
};

// Adding and differencing go from the largest unit down, the day after every week field.
const NSCalendarUnit kArithmeticOrder[] = {
    NSCalendarUnitEra,        NSCalendarUnitYear,           NSCalendarUnitYearForWeekOfYear,
    NSCalendarUnitMonth,      NSCalendarUnitWeekOfYear,     NSWeekCalendarUnit,
    NSCalendarUnitWeekOfMonth, NSCalendarUnitWeekdayOrdinal, NSCalendarUnitWeekday,
    NSCalendarUnitDay,        NSCalendarUnitHour,           NSCalendarUnitMinute,
    NSCalendarUnitSecond,
};

// Gives null for units outside the table, such as quarter, nanosecond, time zone and calendar, and
// for a mask of several units. The units in kArithmeticOrder are all in the table, which is why
// the loops over that list use the result unchecked; a unit added there needs a row in kFields
// too.
const UnitField* fieldFor(NSCalendarUnit unit) {
    for (const auto& f : kFields)
        if (f.unit == unit) return &f;
    return nullptr;
}

bool has(NSCalendarUnit units, NSCalendarUnit u) { return (NSUInteger(units) & NSUInteger(u)) != 0; }

// ICU takes field values and amounts as 32-bit integers, so a wider value has to be refused before
// the cast would change it.
bool fitsInt32(NSInteger v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A date as whole seconds for ICU and the fraction ICU would lose; arithmetic keeps the
// fraction as it was.
struct SplitDate {
    UDate wholeMillis;
    double fraction; // seconds, 0 <= fraction < 1
};

// Rounds down rather than toward zero, so the fraction is not negative for dates before 1970
// either: -0.25 s becomes -1000 ms and 0.75, and join adds them up to -0.25 again.
SplitDate split(NSDate d) {
    const double t = d.timeIntervalSince1970();
    const double whole = std::floor(t);
    return {whole * 1000.0, t - whole};
}

NSDate join(UDate wholeMillis, double fraction) {
    return NSDate::dateWithTimeIntervalSince1970(wholeMillis / 1000.0 + fraction);
}

bool isWeekUnit(NSCalendarUnit u) {
    return u == NSCalendarUnitWeekOfYear || u == NSCalendarUnitWeekOfMonth ||
           u == NSWeekCalendarUnit;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// NSDateComponents

NSInteger NSDateComponents::valueForComponent(NSCalendarUnit unit) const {
    // Quarter and nanosecond have no row in the table, since ICU has no matching field with the
    // same meaning, and are handled by name. Other units answer undefined.
    if (const UnitField* f = fieldFor(unit)) return this->*(f->member);
    if (unit == NSCalendarUnitQuarter) return quarter;
    if (unit == NSCalendarUnitNanosecond) return nanosecond;
    return NSDateComponentUndefined;
}

// A unit without a member is ignored silently. dateByAddingUnitValueToDateOptions relies on this:
// it sets a value, reads it back, and takes undefined to mean that the unit cannot be added.
void NSDateComponents::setValueForComponent(NSInteger value, NSCalendarUnit unit) {
    if (const UnitField* f = fieldFor(unit))
        this->*(f->member) = value;
    else if (unit == NSCalendarUnitQuarter)
        quarter = value;
    else if (unit == NSCalendarUnitNanosecond)
        nanosecond = value;
}

std::optional<NSDate> NSDateComponents::date() const {
    // Components without a calendar of their own are read in the current one.
    Ref<NSCalendar> cal = calendar ? calendar : NSCalendar::currentCalendar();
    return cal->dateFromComponents(*this);
}

// Unset members compare like values, so a set member differs from an unset one. The calendar
// member takes no part.
bool NSDateComponents::isEqual(const NSDateComponents& o) const {
    for (const auto& f : kFields)
        if (this->*(f.member) != o.*(f.member)) return false;
    if (quarter != o.quarter || nanosecond != o.nanosecond || leapMonth != o.leapMonth)
        return false;
    // Zones match by name, not by object: both must be absent, or both present with the same name.
    if (bool(timeZone) != bool(o.timeZone)) return false;
    return !timeZone || timeZone->name() == o.timeZone->name();
}

// ---------------------------------------------------------------------------------------------
// NSCalendar

NSCalendar::NSCalendar(const std::string& identifier, Ref<NSTimeZone> tz, Ref<NSLocale> locale)
    : identifier_(identifier), timeZone_(std::move(tz)), locale_(std::move(locale)) {
    // No lock is needed here, as no other thread can reach the object yet.
    rebuild();
}

NSCalendar::~NSCalendar() = default;

// Makes a new object on each call, so a caller can change its zone or week settings without
// touching anyone else's calendar.
Ref<NSCalendar> NSCalendar::currentCalendar() {
    return std::make_shared<NSCalendar>(NSCalendarIdentifierGregorian,
                                        NSTimeZone::defaultTimeZone(),
                                        NSLocale::currentLocale());
}

namespace {

// Making an ICU calendar reads the locale's week data; copying a made one does not. Callers
// ask for the current calendar in loops, so the last one made for a zone and locale is kept
// as a pattern.
std::unique_ptr<icu::Calendar> calendarLike(const Ref<NSTimeZone>& tz, const Ref<NSLocale>& locale) {
    static std::mutex lock;
    static Ref<NSTimeZone> lastZone; // held, so that the same address is the same zone
    static Ref<NSLocale> lastLocale;
    static std::unique_ptr<icu::Calendar> pattern;
    std::lock_guard<std::mutex> g(lock);
    // Compares objects, not names: an equal zone held in another object makes a new pattern, which
    // costs time but gives the same result.
    if (!pattern || lastZone != tz || lastLocale != locale) {
        UErrorCode status = U_ZERO_ERROR;
        auto cal = std::make_unique<icu::GregorianCalendar>(tz->icuTimeZone(), locale->icuLocale(),
                                                            status);
        // The old pattern and its zone and locale stay as they were, since they are replaced
        // together after a success.
        if (U_FAILURE(status)) return nullptr;
        pattern = std::move(cal);
        lastZone = tz;
        lastLocale = locale;
    }
    // Callers get their own clone, because they go on to change its options, zone and time.
    return std::unique_ptr<icu::Calendar>(pattern->clone());
}

} // namespace

Ref<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier) {
    // Gregorian is the one identifier supported; others give null.
    if (identifier != NSCalendarIdentifierGregorian) return nullptr;
    return currentCalendar();
}

// The constructor builds a calendar with the locale's week rules. The explicit settings are then
// carried over and rebuild runs again to apply them. The new object's own lock is not needed, as
// it has not been handed out.
Ref<NSCalendar> NSCalendar::copy() const {
    std::lock_guard<std::mutex> g(lock_);
    auto c = std::make_shared<NSCalendar>(identifier_, timeZone_, locale_);
    c->firstWeekday_ = firstWeekday_;
    c->minimumDaysInFirstWeek_ = minimumDaysInFirstWeek_;
    c->rebuild();
    return c;
}

// Replaces the ICU calendar from the stored zone, locale and week settings. Callers hold lock_, or
// own an object that nobody else can see yet. Options set on the ICU object elsewhere are lost
// unless they are set here too.
void NSCalendar::rebuild() {
    std::unique_ptr<icu::Calendar> cal = calendarLike(timeZone_, locale_);
    // The other methods use cal_ without a null check, so a default ICU calendar stands in when
    // the wanted one cannot be made.
    if (!cal) {
        UErrorCode status = U_ZERO_ERROR;
        cal = std::make_unique<icu::GregorianCalendar>(status);
    }
    // Lenient mode lets values outside a field's range carry over, which startOfUnit and
    // dateFromComponents depend on: month 14 is February of the next year, and day 0 is the last
    // day of the month before.
    cal->setLenient(true);
    // An hour that occurs twice means its first occurrence; a skipped one is read with the
    // offset before the change (02:30 on the spring-forward day is 03:30).
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    cal->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    // Zero means that no explicit value was set, and the locale's own rule stays in force.
    if (firstWeekday_) cal->setFirstDayOfWeek(UCalendarDaysOfWeek(firstWeekday_));
    if (minimumDaysInFirstWeek_) cal->setMinimalDaysInFirstWeek(uint8_t(minimumDaysInFirstWeek_));
    cal_ = std::move(cal);
}

Ref<NSTimeZone> NSCalendar::timeZone() const {
    std::lock_guard<std::mutex> g(lock_);
    return timeZone_;
}

void NSCalendar::setTimeZone(Ref<NSTimeZone> tz) {
    std::lock_guard<std::mutex> g(lock_);
    // Null selects the default zone. The week rules come from the locale, so changing the zone in
    // place is enough and needs no rebuild.
    timeZone_ = tz ? std::move(tz) : NSTimeZone::defaultTimeZone();
    cal_->setTimeZone(timeZone_->icuTimeZone());
}

Ref<NSLocale> NSCalendar::locale() const {
    std::lock_guard<std::mutex> g(lock_);
    return locale_;
}

void NSCalendar::setLocale(Ref<NSLocale> locale) {
    std::lock_guard<std::mutex> g(lock_);
    locale_ = locale ? std::move(locale) : NSLocale::currentLocale();
    rebuild(); // the week settings that were not set follow the new locale
}

NSUInteger NSCalendar::firstWeekday() const {
    std::lock_guard<std::mutex> g(lock_);
    // Asks ICU rather than the stored setting, which is 0 while the locale decides. Days count
    // from Sunday as 1.
    return NSUInteger(cal_->getFirstDayOfWeek());
}

void NSCalendar::setFirstWeekday(NSUInteger weekday) {
    // Values outside 1 to 7 are ignored, which also keeps 0 free to mean "not set".
    if (weekday < 1 || weekday > 7) return;
    std::lock_guard<std::mutex> g(lock_);
    firstWeekday_ = weekday;
    cal_->setFirstDayOfWeek(UCalendarDaysOfWeek(weekday));
}

NSUInteger NSCalendar::minimumDaysInFirstWeek() const {
    std::lock_guard<std::mutex> g(lock_);
    return cal_->getMinimalDaysInFirstWeek();
}

void NSCalendar::setMinimumDaysInFirstWeek(NSUInteger days) {
    // The limits are those of a week: 1 makes any week that touches the new year its first, 7 asks
    // for a full one.
    if (days < 1 || days > 7) return;
    std::lock_guard<std::mutex> g(lock_);
    minimumDaysInFirstWeek_ = days;
    cal_->setMinimalDaysInFirstWeek(uint8_t(days));
}

NSDateComponents NSCalendar::componentsFromDate(NSCalendarUnit units, NSDate date) const {
    NSDateComponents c;
    const double t = date.timeIntervalSince1970();
    // NaN and infinities would not survive the conversion to calendar fields, so they give
    // components with nothing filled in.
    if (!std::isfinite(t)) return c;
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    // ICU gets whole seconds, rounded down, and the remainder goes into the nanoseconds. Half a
    // second before 1970 is therefore second 59 with 500,000,000 ns.
    cal_->setTime(std::floor(t) * 1000.0, status);
    if (U_FAILURE(status)) return c;
    for (const auto& f : kFields)
        if (has(units, f.unit)) c.*(f.member) = cal_->get(f.field, status) + f.offset;
    // ICU's month runs from 0, so August is 7, and 7 / 3 + 1 gives quarter 3.
    if (has(units, NSCalendarUnitQuarter)) c.quarter = cal_->get(UCAL_MONTH, status) / 3 + 1;
    if (has(units, NSCalendarUnitNanosecond))
        c.nanosecond = NSInteger(std::llround((t - std::floor(t)) * 1e9));
    if (has(units, NSCalendarUnitTimeZone)) c.timeZone = timeZone_;
    // Refers to this live calendar, not a copy, so later changes to it show through the
    // components. The result is null when the calendar is not owned by a shared pointer.
    if (has(units, NSCalendarUnitCalendar)) c.calendar = std::const_pointer_cast<NSCalendar>(weak_from_this().lock());
    // ICU calls do nothing once status holds an error, so one check after the loop covers the
    // reads above it.
    if (U_FAILURE(status)) return NSDateComponents{};
    return c;
}

NSDateComponents NSCalendar::componentsInTimeZoneFromDate(Ref<NSTimeZone> tz, NSDate date) const {
    // Works on a copy so that the zone of this calendar does not change, not even briefly for
    // other threads.
    Ref<NSCalendar> other = copy();
    other->setTimeZone(tz);
    const NSCalendarUnit all = NSCalendarUnitEra | NSCalendarUnitYear | NSCalendarUnitMonth |
        NSCalendarUnitDay | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond |
        NSCalendarUnitNanosecond | NSCalendarUnitWeekday | NSCalendarUnitWeekdayOrdinal |
        NSCalendarUnitQuarter | NSCalendarUnitWeekOfMonth | NSCalendarUnitWeekOfYear |
        NSCalendarUnitYearForWeekOfYear | NSCalendarUnitTimeZone;
    NSDateComponents c = other->componentsFromDate(all, date);
    // The fields are valid in the copy's zone, so the components hold the copy. Turning them back
    // into a date then uses the same zone and week rules.
    c.calendar = other;
    return c;
}

NSInteger NSCalendar::componentFromDate(NSCalendarUnit unit, NSDate date) const {
    // Units that have no number, such as the time zone, come back as undefined.
    return componentsFromDate(unit, date).valueForComponent(unit);
}

NSDateComponents NSCalendar::componentsFromDateToDateOptions(NSCalendarUnit units, NSDate from,
                                                             NSDate to,
                                                             NSCalendarOptions) const {
    NSDateComponents c;
    const double a = from.timeIntervalSince1970(), b = to.timeIntervalSince1970();
    if (!std::isfinite(a) || !std::isfinite(b)) return c;
    // Both ends are rounded down to milliseconds, the finest step ICU keeps, so the nanoseconds
    // computed below are multiples of 1,000,000.
    const UDate fromMs = std::floor(a * 1000.0), toMs = std::floor(b * 1000.0);
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    // ICU's difference leaves the calendar at from + the units taken so far, so each smaller
    // unit measures what the larger ones left over.
    cal_->setTime(fromMs, status);
    for (NSCalendarUnit u : kArithmeticOrder) {
        // A unit that was not asked for is skipped without moving the calendar, and its share goes
        // to smaller units. From 15 January to 20 March, month and day give 2 and 5, whereas day
        // alone gives the whole span in days.
        if (!has(units, u)) continue;
        const UnitField* f = fieldFor(u);
        c.*(f->member) = cal_->fieldDifference(toMs, f->field, status);
    }
    if (has(units, NSCalendarUnitNanosecond)) {
        // The calendar now stands at the start date plus the units taken, so this is the rest: 250
        // ms become 250,000,000 ns.
        const UDate left = toMs - cal_->getTime(status);
        c.nanosecond = NSInteger(std::llround(left * 1e6));
    }
    if (U_FAILURE(status)) return NSDateComponents{};
    return c;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& comps) const {
    // Checked before anything touches the shared calendar, since the values are cast to 32 bits
    // further down.
    for (const auto& f : kFields) {
        const NSInteger v = comps.*(f.member);
        if (v != NSDateComponentUndefined && !fitsInt32(v)) return std::nullopt;
    }
    NSInteger quarterMonth = NSDateComponentUndefined;
    if (comps.quarter != NSDateComponentUndefined) {
        // A quarter alone means its first month; with a month, the month within the quarter.
        const NSInteger m = comps.month != NSDateComponentUndefined ? comps.month - 1 : 0;
        if (!fitsInt32(comps.quarter)) return std::nullopt;
        // Counts months from 0 as ICU does. Quarter 3 alone gives 2 * 3 + 0 = 6, which is July;
        // quarter 2 with month 2 gives 3 + 1 = 4, which is May.
        quarterMonth = (comps.quarter - 1) * 3 + m;
        if (!fitsInt32(quarterMonth)) return std::nullopt;
    }
    double fraction = 0;
    int32_t millis = 0;
    if (comps.nanosecond != NSDateComponentUndefined) {
        // Whole seconds carry over into the seconds field; ICU keeps the milliseconds.
        const double ns = double(comps.nanosecond);
        const double secs = std::floor(ns / 1e9);
        if (std::fabs(secs) > INT32_MAX / 2) return std::nullopt;
        const double restNs = ns - secs * 1e9;
        millis = int32_t(secs * 1000 + std::floor(restNs / 1e6));
        // The part below a millisecond, in seconds, which ICU cannot hold. It is added after ICU
        // has worked out the date: of 1,234,567 ns, 1 ms goes to ICU and 0.000234567 s stays here.
        fraction = (restNs - std::floor(restNs / 1e6) * 1e6) / 1e9;
    }

    std::lock_guard<std::mutex> g(lock_);
    // Borrows the shared calendar for another zone. There must be no return between here and the
    // line that restores timeZone_, or later calls would work in the wrong zone.
    if (comps.timeZone) cal_->setTimeZone(comps.timeZone->icuTimeZone());
    // Forgets the fields left by an earlier call, which could otherwise compete with the ones set
    // below.
    cal_->clear();
    // Missing fields are those of 0001-01-01 00:00:00; given fields are set after them, largest
    // first, so that ICU resolves the date from the given ones.
    cal_->set(UCAL_YEAR, 1);
    cal_->set(UCAL_MONTH, 0);
    cal_->set(UCAL_DATE, 1);
    cal_->set(UCAL_HOUR_OF_DAY, 0);
    cal_->set(UCAL_MINUTE, 0);
    cal_->set(UCAL_SECOND, 0);
    cal_->set(UCAL_MILLISECOND, 0);
    for (const auto& f : kFields) {
        const NSInteger v = comps.*(f.member);
        if (v == NSDateComponentUndefined) continue;
        // The month is already part of quarterMonth, where it means a position within the quarter.
        if (f.unit == NSCalendarUnitMonth && comps.quarter != NSDateComponentUndefined) continue;
        // Values beyond a field's normal range are passed on as they are, and the lenient calendar
        // carries them over.
        cal_->set(f.field, int32_t(v - f.offset));
    }
    if (quarterMonth != NSDateComponentUndefined) cal_->set(UCAL_MONTH, int32_t(quarterMonth));
    if (millis) cal_->set(UCAL_MILLISECOND, millis);
    UErrorCode status = U_ZERO_ERROR;
    // ICU resolves the fields here, not when they are set, so the borrowed zone has to stay in
    // place until after this call.
    const UDate ms = cal_->getTime(status);
    if (comps.timeZone) cal_->setTimeZone(timeZone_->icuTimeZone());
    if (U_FAILURE(status) || !std::isfinite(ms)) return std::nullopt;
    return fromUDate(ms + fraction * 1000.0);
}

std::optional<NSDate> NSCalendar::dateByAddingComponentsToDateOptions(const NSDateComponents& comps,
                                                                      NSDate date,
                                                                      NSCalendarOptions options) const {
    const double t = date.timeIntervalSince1970();
    if (!std::isfinite(t)) return std::nullopt;
    // Adding carries into larger fields and wrapping does not: a month added to December gives
    // January of the next year, or of the same year with wrapping.
    const bool wrap = (NSUInteger(options) & NSCalendarWrapComponents) != 0;
    // The calendar works on whole seconds while the fraction waits outside, so adding a month or a
    // day cannot round it away.
    SplitDate s = split(date);
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    cal_->setTime(s.wholeMillis, status);
    auto apply = [&](UCalendarDateFields field, NSInteger amount) -> bool {
        // Zero and unset amounts leave the date alone, so components with nothing set return the
        // same instant.
        if (amount == 0 || amount == NSDateComponentUndefined) return true;
        if (!fitsInt32(amount)) return false;
        if (wrap)
            cal_->roll(field, int32_t(amount), status);
        else
            cal_->add(field, int32_t(amount), status);
        return U_SUCCESS(status);
    };
    // The order changes the result because ICU shortens a day that does not fit the month. 30
    // January 2023 plus one month and one day is 28 February, then 1 March; with the day first it
    // would end on 28 February.
    for (NSCalendarUnit u : kArithmeticOrder) {
        const UnitField* f = fieldFor(u);
        if (!apply(f->field, comps.*(f->member))) return std::nullopt;
        // ICU has no quarter field, so quarters are added as three months each, after the years
        // and before the months. The range check comes first so that the multiplication cannot
        // overflow.
        if (u == NSCalendarUnitYearForWeekOfYear && comps.quarter != NSDateComponentUndefined) {
            if (!fitsInt32(comps.quarter) || !apply(UCAL_MONTH, comps.quarter * 3))
                return std::nullopt;
        }
    }
    if (comps.nanosecond != NSDateComponentUndefined && comps.nanosecond != 0) {
        // Sub-second amounts move the instant; they never wrap.
        const double ns = double(comps.nanosecond);
        // Rounds down so that the part left for the fraction is not negative: -1 ns becomes -1 ms
        // plus 999,999 ns. The fraction may then exceed one second, which join simply adds.
        const double ms = std::floor(ns / 1e6);
        s.fraction += (ns - ms * 1e6) / 1e9;
        // ICU takes the milliseconds as a 32-bit amount, which limits this member to a little
        // under 25 days either way.
        if (std::fabs(ms) > INT32_MAX) return std::nullopt;
        cal_->add(UCAL_MILLISECOND, int32_t(ms), status);
    }
    const UDate ms = cal_->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return join(ms, s.fraction);
}

std::optional<NSDate> NSCalendar::dateByAddingUnitValueToDateOptions(NSCalendarUnit unit,
                                                                     NSInteger value, NSDate date,
                                                                     NSCalendarOptions options) const {
    NSDateComponents c;
    c.setValueForComponent(value, unit);
    // setValueForComponent ignored the unit if it reads back as undefined. A value that is itself
    // the undefined marker passes and adds nothing.
    if (c.valueForComponent(unit) == NSDateComponentUndefined && value != NSDateComponentUndefined)
        return std::nullopt; // not a unit that can be added
    return dateByAddingComponentsToDateOptions(c, date, options);
}

// Moves the shared calendar to the first instant of the unit that holds the date, in this
// calendar's zone and week rules. Units with no start here, such as nanosecond, give an empty
// result.
std::optional<NSDate> NSCalendar::startOfUnit(NSCalendarUnit unit, NSDate date) const {
    // Called with lock_ held.
    UErrorCode status = U_ZERO_ERROR;
    cal_->setTime(std::floor(date.timeIntervalSince1970()) * 1000.0, status);
    if (U_FAILURE(status)) return std::nullopt;
    // The numbers are labels for the branches below, not a scale: 7 is a week and 8 a quarter,
    // though both are shorter than a year, 5. Level 3, a day, has no branch of its own and just
    // clears the time.
    int level = 0; // which fields below the unit go back to their first value
    switch (unit) {
    case NSCalendarUnitEra: level = 6; break;
    case NSCalendarUnitYear:
    case NSCalendarUnitYearForWeekOfYear: level = 5; break;
    case NSCalendarUnitQuarter: level = 8; break;
    case NSCalendarUnitMonth: level = 4; break;
    case NSCalendarUnitWeekOfYear:
    case NSCalendarUnitWeekOfMonth:
    case NSWeekCalendarUnit: level = 7; break;
    case NSCalendarUnitDay:
    case NSCalendarUnitWeekday:
    case NSCalendarUnitWeekdayOrdinal: level = 3; break;
    case NSCalendarUnitHour: level = 2; break;
    case NSCalendarUnitMinute: level = 1; break;
    // The time was already rounded down to a whole second when it was set.
    case NSCalendarUnitSecond: return fromUDate(cal_->getTime(status));
    default: return std::nullopt;
    }
    if (level == 1) {
        const UDate now = cal_->getTime(status);
        // Subtracts from the instant instead of setting the field to 0. In an hour that occurs
        // twice, setting fields would select the first occurrence and could move the result back
        // by an hour.
        return fromUDate(now - cal_->get(UCAL_SECOND, status) * 1000.0);
    } else if (level == 2) {
        // Within an hour only minutes and seconds go; this stays right across offset changes.
        const UDate now = cal_->getTime(status);
        // At 12:34:56 this is 34 * 60 + 56 = 2096 seconds.
        const int32_t back = cal_->get(UCAL_MINUTE, status) * 60 + cal_->get(UCAL_SECOND, status);
        return fromUDate(now - back * 1000.0);
    } else {
        if (unit == NSCalendarUnitYearForWeekOfYear) {
            // Read before clear() wipes it. The clear is needed so that the old month and day do
            // not compete with the week fields. The start may lie in the calendar year before:
            // with Monday weeks and a minimum of four days, week-year 2025 begins on 30 December
            // 2024.
            const int32_t ywoy = cal_->get(UCAL_YEAR_WOY, status);
            cal_->clear();
            cal_->set(UCAL_YEAR_WOY, ywoy);
            cal_->set(UCAL_WEEK_OF_YEAR, 1);
            cal_->set(UCAL_DAY_OF_WEEK, cal_->getFirstDayOfWeek());
        } else if (level == 6) {
            cal_->set(UCAL_YEAR, 1);
            cal_->set(UCAL_MONTH, 0);
            cal_->set(UCAL_DATE, 1);
        } else if (level == 5) {
            cal_->set(UCAL_MONTH, 0);
            cal_->set(UCAL_DATE, 1);
        } else if (level == 8) {
            // The month is read before it is set: May is 4, and 4 / 3 * 3 = 3 is April. The day
            // becomes 1 before ICU resolves the fields, otherwise 31 May would turn into 31 April
            // and run over into May.
            cal_->set(UCAL_MONTH, cal_->get(UCAL_MONTH, status) / 3 * 3);
            cal_->set(UCAL_DATE, 1);
        } else if (level == 4) {
            cal_->set(UCAL_DATE, 1);
        } else if (level == 7) {
            // Days since the week began; adding 7 keeps the remainder from going negative. With
            // Monday (2) first, Sunday (1) gives (1 - 2 + 7) % 7 = 6.
            const int32_t back = (cal_->get(UCAL_DAY_OF_WEEK, status) - cal_->getFirstDayOfWeek() + 7) % 7;
            // May reach zero or below, which the lenient calendar reads as days of the previous
            // month: Wednesday the 1st with Monday first gives day -1, the last but one of that
            // month.
            cal_->set(UCAL_DATE, cal_->get(UCAL_DATE, status) - back);
        }
        cal_->set(UCAL_HOUR_OF_DAY, 0);
        cal_->set(UCAL_MINUTE, 0);
        cal_->set(UCAL_SECOND, 0);
    }
    cal_->set(UCAL_MILLISECOND, 0);
    // Midnight that a clock change skips starts the day at the change itself.
    cal_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    const UDate ms = cal_->getTime(status);
    // Put back before any return, since dateFromComponents uses the same calendar and expects the
    // setting made in rebuild.
    cal_->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(ms);
}

// Finds the start of the unit, steps one unit on, and measures the real time between the two, so a
// day that loses an hour to a clock change is 23 hours or 82,800 seconds long. On failure the
// outputs are left untouched, and either pointer may be null.
bool NSCalendar::rangeOfUnitStartDateIntervalForDate(NSCalendarUnit unit, NSDate* start,
                                                     NSTimeInterval* interval, NSDate date) const {
    if (!std::isfinite(date.timeIntervalSinceReferenceDate())) return false;
    std::optional<NSDate> begin;
    std::optional<NSDate> end;
    {
        // The block ends the lock before the calls below, which take it again and would otherwise
        // wait for themselves.
        std::lock_guard<std::mutex> g(lock_);
        begin = startOfUnit(unit, date);
    }
    if (!begin) return false;
    NSCalendarUnit step = unit;
    NSInteger amount = 1;
    switch (unit) {
    case NSCalendarUnitEra: return false; // an era has no end to speak of
    // A quarter is not one of the fields ICU can add, so its end is taken as three months on.
    case NSCalendarUnitQuarter: step = NSCalendarUnitMonth; amount = 3; break;
    case NSCalendarUnitWeekday:
    case NSCalendarUnitWeekdayOrdinal: step = NSCalendarUnitDay; break;
    case NSCalendarUnitYearForWeekOfYear: step = NSCalendarUnitYearForWeekOfYear; break;
    default: break;
    }
    // Week units differ in how they number weeks, not in length, so they all step by seven days.
    if (isWeekUnit(step)) {
        step = NSCalendarUnitDay;
        amount = 7;
    }
    end = dateByAddingUnitValueToDateOptions(step, amount, *begin);
    // Snaps the end to the start of its day. When a clock change skips midnight, the unit begins
    // at 01:00, and adding a day would give 01:00 on the next day instead of its midnight.
    if (end && (unit == NSCalendarUnitDay || unit == NSCalendarUnitWeekday || isWeekUnit(unit) ||
                unit == NSCalendarUnitMonth || unit == NSCalendarUnitYear ||
                unit == NSCalendarUnitQuarter || unit == NSCalendarUnitYearForWeekOfYear))
        end = startOfDayForDate(*end);
    if (!end) return false;
    if (start) *start = *begin;
    if (interval) *interval = end->timeIntervalSinceDate(*begin);
    return true;
}

NSDate NSCalendar::startOfDayForDate(NSDate date) const {
    std::lock_guard<std::mutex> g(lock_);
    // Falls back to the date itself when ICU cannot find a start.
    return startOfUnit(NSCalendarUnitDay, date).value_or(date);
}

// Gives the values the smaller unit can take within the larger one at this date, as first value
// and count. Day in month is {1, 29} for February 2024. Pairs not listed, non-finite dates and ICU
// errors give NSNotFound with length 0.
NSRange NSCalendar::rangeOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger,
                                             NSDate date) const {
    const NSRange none{NSUInteger(NSNotFound), 0};
    if (!std::isfinite(date.timeIntervalSinceReferenceDate())) return none;
    const bool inWeek = isWeekUnit(larger);
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    cal_->setTime(std::floor(date.timeIntervalSince1970()) * 1000.0, status);
    // Uses the limits that hold for the date just set, not the field's general ones, so month
    // lengths and leap years count.
    auto actual = [&](UCalendarDateFields f) {
        const int32_t lo = cal_->getActualMinimum(f, status);
        const int32_t hi = cal_->getActualMaximum(f, status);
        return NSRange{NSUInteger(lo), NSUInteger(hi - lo + 1)};
    };
    NSRange r = none;
    if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitMonth) {
        r = actual(UCAL_DATE);
    } else if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitYear) {
        r = actual(UCAL_DAY_OF_YEAR);
    } else if (smaller == NSCalendarUnitDay && inWeek) {
        // The days of the month that the week holds.
        const int32_t day = cal_->get(UCAL_DATE, status);
        const int32_t days = cal_->getActualMaximum(UCAL_DATE, status);
        const int32_t back = (cal_->get(UCAL_DAY_OF_WEEK, status) - cal_->getFirstDayOfWeek() + 7) % 7;
        // Clips the week to the month. On Friday the 3rd with Monday first, back is 4, so the week
        // would run from -1 to 5 and the result is {1, 5}.
        const int32_t first = std::max(1, day - back);
        const int32_t last = std::min(days, day - back + 6);
        r = {NSUInteger(first), NSUInteger(last - first + 1)};
    } else if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitYear) {
        // ICU's last month is 11, so 1 is added to get the count.
        r = {1, NSUInteger(cal_->getActualMaximum(UCAL_MONTH, status) + 1)};
    } else if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitQuarter) {
        // The first month of the quarter, counted from 1: November is 10 in ICU, and 10 / 3 * 3 +
        // 1 = 10, which is October.
        r = {NSUInteger(cal_->get(UCAL_MONTH, status) / 3 * 3 + 1), 3};
    } else if (smaller == NSCalendarUnitQuarter && larger == NSCalendarUnitYear) {
        r = {1, 4};
    } else if (smaller == NSCalendarUnitWeekday &&
               (inWeek || larger == NSCalendarUnitMonth || larger == NSCalendarUnitYear)) {
        r = {1, 7};
    } else if (smaller == NSCalendarUnitWeekdayOrdinal && larger == NSCalendarUnitMonth) {
        r = actual(UCAL_DAY_OF_WEEK_IN_MONTH);
    } else if (smaller == NSCalendarUnitWeekOfMonth && larger == NSCalendarUnitMonth) {
        r = actual(UCAL_WEEK_OF_MONTH);
    } else if ((smaller == NSCalendarUnitWeekOfYear || smaller == NSWeekCalendarUnit) &&
               (larger == NSCalendarUnitYear || larger == NSCalendarUnitYearForWeekOfYear)) {
        r = actual(UCAL_WEEK_OF_YEAR);
    } else if (smaller == NSCalendarUnitHour && larger == NSCalendarUnitDay) {
        // Clock ranges are the nominal ones and stay the same on days when the clocks change.
        r = {0, 24};
    } else if (smaller == NSCalendarUnitMinute && larger == NSCalendarUnitHour) {
        r = {0, 60};
    } else if (smaller == NSCalendarUnitSecond && larger == NSCalendarUnitMinute) {
        r = {0, 60};
    } else if (smaller == NSCalendarUnitYear && larger == NSCalendarUnitEra) {
        r = {1, NSUInteger(cal_->getActualMaximum(UCAL_YEAR, status))};
    }
    return U_FAILURE(status) ? none : r;
}

// Tells which one of the smaller units within the larger the date falls in, counted from 1. Hours,
// minutes and seconds therefore get 1 added, unlike the ranges above, which start at 0: 00:15 is
// in hour 1 of the day. Unlisted pairs give NSNotFound.
NSUInteger NSCalendar::ordinalityOfUnitInUnitForDate(NSCalendarUnit smaller, NSCalendarUnit larger,
                                                     NSDate date) const {
    const NSUInteger none = NSUInteger(NSNotFound);
    if (!std::isfinite(date.timeIntervalSinceReferenceDate())) return none;
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    cal_->setTime(std::floor(date.timeIntervalSince1970()) * 1000.0, status);
    auto get = [&](UCalendarDateFields f) { return NSUInteger(cal_->get(f, status)); };
    const bool inWeek = isWeekUnit(larger);
    NSUInteger r = none;
    // Comes before the month and year cases because in a week the position depends on the first
    // weekday: Wednesday (4) is 4 when weeks start on Sunday and 3 when they start on Monday. A
    // weekday in a month instead counts its occurrences, so 15 March 2024 is 3, the third Friday.
    if ((smaller == NSCalendarUnitDay || smaller == NSCalendarUnitWeekday) && inWeek)
        r = NSUInteger((cal_->get(UCAL_DAY_OF_WEEK, status) - cal_->getFirstDayOfWeek() + 7) % 7 + 1);
    else if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitMonth)
        r = get(UCAL_DATE);
    else if (smaller == NSCalendarUnitDay && larger == NSCalendarUnitYear)
        r = get(UCAL_DAY_OF_YEAR);
    else if (smaller == NSCalendarUnitWeekday && larger == NSCalendarUnitMonth)
        r = get(UCAL_DAY_OF_WEEK_IN_MONTH);
    else if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitYear)
        r = get(UCAL_MONTH) + 1;
    else if (smaller == NSCalendarUnitMonth && larger == NSCalendarUnitQuarter)
        r = get(UCAL_MONTH) % 3 + 1;
    else if (smaller == NSCalendarUnitQuarter && larger == NSCalendarUnitYear)
        r = get(UCAL_MONTH) / 3 + 1;
    else if (smaller == NSCalendarUnitWeekOfMonth && larger == NSCalendarUnitMonth)
        r = get(UCAL_WEEK_OF_MONTH);
    else if ((smaller == NSCalendarUnitWeekOfYear || smaller == NSWeekCalendarUnit) &&
             larger == NSCalendarUnitYear)
        r = get(UCAL_WEEK_OF_YEAR);
    else if (smaller == NSCalendarUnitHour && larger == NSCalendarUnitDay)
        r = get(UCAL_HOUR_OF_DAY) + 1;
    else if (smaller == NSCalendarUnitMinute && larger == NSCalendarUnitHour)
        r = get(UCAL_MINUTE) + 1;
    else if (smaller == NSCalendarUnitSecond && larger == NSCalendarUnitMinute)
        r = get(UCAL_SECOND) + 1;
    else if (smaller == NSCalendarUnitYear && larger == NSCalendarUnitEra)
        r = get(UCAL_YEAR);
    return U_FAILURE(status) ? none : r;
}

bool NSCalendar::isDateInSameDayAsDate(NSDate a, NSDate b) const {
    // Two instants share a day when their days start at the same moment in this calendar's zone.
    // The lock is taken once for each call.
    return startOfDayForDate(a) == startOfDayForDate(b);
}

bool NSCalendar::isDateInToday(NSDate date) const {
    return isDateInSameDayAsDate(date, NSDate::date());
}

bool NSCalendar::isDateInYesterday(NSDate date) const {
    // Steps by a calendar day rather than 24 hours, so days of 23 or 25 hours do not shift the
    // answer.
    auto d = dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, -1, NSDate::date());
    return d && isDateInSameDayAsDate(date, *d);
}

bool NSCalendar::isDateInTomorrow(NSDate date) const {
    auto d = dateByAddingUnitValueToDateOptions(NSCalendarUnitDay, 1, NSDate::date());
    return d && isDateInSameDayAsDate(date, *d);
}

bool NSCalendar::isDateInWeekend(NSDate date) const {
    std::lock_guard<std::mutex> g(lock_);
    UErrorCode status = U_ZERO_ERROR;
    // Which days make up the weekend comes from ICU's data for the locale, not from the first
    // weekday set here.
    const bool weekend = cal_->isWeekend(toUDate(date), status);
    return U_SUCCESS(status) && weekend;
}

NSComparisonResult NSCalendar::compareDateToDateToUnitGranularity(NSDate a, NSDate b,
                                                                  NSCalendarUnit unit) const {
    // No rounding is wanted at this precision, so the instants are compared as they are.
    if (unit == NSCalendarUnitNanosecond) return a.compare(b);
    std::optional<NSDate> sa, sb;
    {
        // One lock covers both roundings, so another thread cannot change the zone or week rules
        // between them.
        std::lock_guard<std::mutex> g(lock_);
        sa = startOfUnit(unit, a);
        sb = startOfUnit(unit, b);
    }
    // Units that startOfUnit does not know fall back to the exact comparison. For known ones,
    // dates in the same unit are equal: 1 and 31 January match by month but not by day.
    if (!sa || !sb) return a.compare(b);
    return sa->compare(*sb);
}

// The selector is 0 to 2 for weekday names (wide, abbreviated, narrow), 3 for wide month names,
// and other values for abbreviated ones. The list is empty if ICU cannot load the symbols.
std::vector<std::string> NSCalendar::symbols(int which) const {
    // locale() takes and releases the lock itself, so it must not be held here.
    Ref<NSLocale> loc = locale();
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols sym(loc->icuLocale(), status);
    std::vector<std::string> out;
    if (U_FAILURE(status)) return out;
    int32_t n = 0;
    // Points into sym, which owns the names, so they are converted to strings before it goes out
    // of scope.
    const icu::UnicodeString* names = nullptr;
    bool weekdays = which < 3;
    switch (which) {
    case 0: names = sym.getWeekdays(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE); break;
    case 1: names = sym.getWeekdays(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED); break;
    case 2: names = sym.getWeekdays(n, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW); break;
    case 3: names = sym.getMonths(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE); break;
    default: names = sym.getMonths(n, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED); break;
    }
    // ICU's weekday lists start with an empty slot so that Sunday is 1.
    for (int32_t i = weekdays ? 1 : 0; i < n; ++i) out.push_back(fromICU(names[i]));
    return out;
}

std::vector<std::string> NSCalendar::weekdaySymbols() const { return symbols(0); }
std::vector<std::string> NSCalendar::shortWeekdaySymbols() const { return symbols(1); }
std::vector<std::string> NSCalendar::veryShortWeekdaySymbols() const { return symbols(2); }
std::vector<std::string> NSCalendar::monthSymbols() const { return symbols(3); }
std::vector<std::string> NSCalendar::shortMonthSymbols() const { return symbols(4); }
