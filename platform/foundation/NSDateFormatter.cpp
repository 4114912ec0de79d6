/*
 * Turns dates into text and back through an ICU formatter that is built on first use and then
 * cached. The pattern comes either from the caller or from the two styles and the locale, and a
 * flag remembers which, so that a new locale can regenerate it. Setters change the settings under
 * the lock and drop the cached formatter; formatting and parsing take the same lock, because the
 * ICU object is shared between calls. An empty pattern means no formatter, hence empty text or no
 * date.
 */
#include "foundation/NSDateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include "foundation/ICUBridge.h"
#include "foundation/NSLocale.h"
#include "foundation/NSTimeZone.h"

namespace {

// No style, or a value outside the enumeration, becomes kNone, which makes ICU leave that half out
// of the pattern.
icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle s) {
    switch (s) {
    case NSDateFormatterShortStyle: return icu::DateFormat::kShort;
    case NSDateFormatterMediumStyle: return icu::DateFormat::kMedium;
    case NSDateFormatterLongStyle: return icu::DateFormat::kLong;
    case NSDateFormatterFullStyle: return icu::DateFormat::kFull;
    default: return icu::DateFormat::kNone;
    }
}

// Newer locale data puts narrow and thin no-break spaces into time patterns ("9:41\u202FAM");
// texts on this platform use plain spaces there.
void plainSpaces(icu::UnicodeString& pattern) {
    pattern.findAndReplace(icu::UnicodeString(char16_t(0x202F)), icu::UnicodeString(char16_t(' ')));
    pattern.findAndReplace(icu::UnicodeString(char16_t(0x2009)), icu::UnicodeString(char16_t(' ')));
}

} // namespace

NSDateFormatter::NSDateFormatter()
    : locale_(NSLocale::currentLocale()), timeZone_(NSTimeZone::defaultTimeZone()) {}

NSDateFormatter::~NSDateFormatter() = default;

std::string NSDateFormatter::dateFormat() const {
    std::lock_guard<std::mutex> g(lock_);
    return pattern_;
}

void NSDateFormatter::setDateFormat(const std::string& pattern) {
    std::lock_guard<std::mutex> g(lock_);
    pattern_ = pattern;
    // The stored styles are kept, so a later setTimeStyle builds its pattern from the new time
    // style and the date style set before this call.
    patternFromStyles_ = false;
    fmt_.reset();
}

NSDateFormatterStyle NSDateFormatter::dateStyle() const {
    std::lock_guard<std::mutex> g(lock_);
    return dateStyle_;
}

void NSDateFormatter::setDateStyle(NSDateFormatterStyle s) {
    std::lock_guard<std::mutex> g(lock_);
    dateStyle_ = s;
    patternFromStyles();
}

NSDateFormatterStyle NSDateFormatter::timeStyle() const {
    std::lock_guard<std::mutex> g(lock_);
    return timeStyle_;
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle s) {
    std::lock_guard<std::mutex> g(lock_);
    timeStyle_ = s;
    patternFromStyles();
}

// Rebuilds the pattern from both styles and the current locale. The old pattern is cleared first,
// so two empty styles or an ICU failure leave the formatter without a pattern rather than with an
// outdated one.
void NSDateFormatter::patternFromStyles() {
    patternFromStyles_ = true;
    fmt_.reset();
    pattern_.clear();
    if (dateStyle_ == NSDateFormatterNoStyle && timeStyle_ == NSDateFormatterNoStyle) return;
    std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle_), icuStyle(timeStyle_), locale_->icuLocale()));
    // Only SimpleDateFormat can give its pattern as text. A null result from ICU also ends here,
    // since the cast of null is null.
    auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(df.get());
    if (!sdf) return;
    icu::UnicodeString p;
    sdf->toPattern(p);
    plainSpaces(p);
    pattern_ = fromICU(p);
}

std::string NSDateFormatter::dateFormatFromTemplateOptionsLocale(const std::string& tmpl,
                                                                 NSUInteger,
                                                                 Ref<NSLocale> locale) {
    if (!locale) locale = NSLocale::currentLocale();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> gen(
        icu::DateTimePatternGenerator::createInstance(locale->icuLocale(), status));
    if (U_FAILURE(status)) return "";
    icu::UnicodeString p = gen->getBestPattern(toICU(tmpl), status);
    if (U_FAILURE(status)) return "";
    plainSpaces(p);
    return fromICU(p);
}

void NSDateFormatter::setLocalizedDateFormatFromTemplate(const std::string& tmpl) {
    // The locale is read through the locking getter and the lock is free again before
    // setDateFormat takes it; holding this non-recursive mutex across both calls would deadlock.
    // The result counts as an explicit pattern, so a later setLocale does not derive it again from
    // the template.
    const std::string p = dateFormatFromTemplateOptionsLocale(tmpl, 0, locale());
    setDateFormat(p);
}

Ref<NSLocale> NSDateFormatter::locale() const {
    std::lock_guard<std::mutex> g(lock_);
    return locale_;
}

void NSDateFormatter::setLocale(Ref<NSLocale> locale) {
    std::lock_guard<std::mutex> g(lock_);
    locale_ = locale ? std::move(locale) : NSLocale::currentLocale();
    // A style pattern depends on the locale and must be derived again. An explicit pattern stays
    // as it is, and only the formatter with the old locale's names is dropped.
    if (patternFromStyles_)
        patternFromStyles();
    else
        fmt_.reset();
}

Ref<NSTimeZone> NSDateFormatter::timeZone() const {
    std::lock_guard<std::mutex> g(lock_);
    return timeZone_;
}

void NSDateFormatter::setTimeZone(Ref<NSTimeZone> tz) {
    std::lock_guard<std::mutex> g(lock_);
    timeZone_ = tz ? std::move(tz) : NSTimeZone::defaultTimeZone();
    // The pattern does not depend on the zone, so dropping the formatter is enough.
    fmt_.reset();
}

bool NSDateFormatter::isLenient() const {
    std::lock_guard<std::mutex> g(lock_);
    return lenient_;
}

void NSDateFormatter::setLenient(bool lenient) {
    std::lock_guard<std::mutex> g(lock_);
    lenient_ = lenient;
    fmt_.reset();
}

icu::SimpleDateFormat* NSDateFormatter::formatter() const {
    if (fmt_) return fmt_.get();
    if (pattern_.empty()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(toICU(pattern_), locale_->icuLocale(), status);
    if (U_FAILURE(status)) return nullptr;
    // Forces the Gregorian calendar, whatever calendar the locale prefers: under a Thai locale
    // with the Buddhist calendar, 2026 would otherwise print as 2569.
    std::unique_ptr<icu::Calendar> cal(new icu::GregorianCalendar(timeZone_->icuTimeZone(),
                                                                  locale_->icuLocale(), status));
    if (U_FAILURE(status)) return nullptr;
    // When clocks go back, an hour occurs twice; a parsed time within it means the first
    // occurrence.
    cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    f->adoptCalendar(cal.release());
    f->setTimeZone(timeZone_->icuTimeZone());
    f->setLenient(lenient_);
    // Two-digit years fall in the 100 years around the platform's now, not the machine's.
    f->set2DigitYearStart(toUDate(NSDate::date()) - 80.0 * 365.2425 * 86400000.0, status);
    // Cached only once configured. The two-digit-year window therefore stays as computed until a
    // setting changes: built in 2026 it starts in 1946, so "45" reads as 2045 and "50" as 1950.
    fmt_ = std::move(f);
    return fmt_.get();
}

std::string NSDateFormatter::stringFromDate(NSDate date) const {
    std::lock_guard<std::mutex> g(lock_);
    icu::SimpleDateFormat* f = formatter();
    if (!f) return "";
    icu::UnicodeString out;
    f->format(toUDate(date), out);
    return fromICU(out);
}

std::optional<NSDate> NSDateFormatter::dateFromString(const std::string& text) const {
    std::lock_guard<std::mutex> g(lock_);
    icu::SimpleDateFormat* f = formatter();
    if (!f) return std::nullopt;
    const icu::UnicodeString u = toICU(text);
    // Parsing works on a copy, which keeps the zone and leniency but leaves the cached formatter's
    // calendar untouched. Clearing it before setting the year removes the current date, so "03-15"
    // with "MM-dd" gives midnight on 15 March 2000.
    std::unique_ptr<icu::Calendar> cal(f->getCalendar()->clone());
    cal->clear();
    cal->set(UCAL_YEAR, 2000);
    icu::ParsePosition pos(0);
    f->parse(u, *cal, pos);
    // ICU accepts a matching beginning and ignores the rest, so the end position must be checked:
    // "2026-01-02x" stops at 10 of 11 units and is refused.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Fields are resolved only here, so a strict calendar can still reject values that were
    // parsed.
    const UDate ms = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(ms);
}

std::string NSDateFormatter::localizedStringFromDateDateStyleTimeStyle(
    NSDate date, NSDateFormatterStyle dateStyle, NSDateFormatterStyle timeStyle) {
    NSDateFormatter f;
    f.setDateStyle(dateStyle);
    f.setTimeStyle(timeStyle);
    return f.stringFromDate(date);
}
