/*
 * Wraps ICU time zones in shared objects and answers questions about offsets, daylight saving and
 * names by asking the wrapped zone. Lookups by name, abbreviation or device setting end in one
 * name cache, while fixed offsets have a map of their own. Both maps and the explicit default
 * share one non-recursive mutex, so a function has to release it before calling anything that
 * looks up a named zone. ICU counts in milliseconds; results are converted to seconds.
 */
#include "foundation/NSTimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unicode/basictz.h>
#include <unicode/simpletz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include "foundation/Device.h"
#include "foundation/ICUBridge.h"
#include "foundation/NSLocale.h"

// `zone` must not be null: the methods dereference zone_ without a check.
NSTimeZone::NSTimeZone(std::string name, std::unique_ptr<icu::TimeZone> zone)
    : name_(std::move(name)), zone_(std::move(zone)) {}

NSTimeZone::~NSTimeZone() = default;

namespace {

std::mutex& zoneLock() {
    static std::mutex m;
    return m;
}

// Zones are immutable: one object per name. Unknown names are remembered as null.
Ref<NSTimeZone> cachedZone(const std::string& name) {
    static std::map<std::string, Ref<NSTimeZone>> cache;
    std::lock_guard<std::mutex> g(zoneLock());
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    Ref<NSTimeZone> tz;
    if (!name.empty()) {
        // ICU answers an unknown name with a zone whose ID is "Etc/Unknown" instead of null, so
        // the ID has to be compared. The object keeps the name asked for.
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toICU(name)));
        icu::UnicodeString id;
        if (zone) zone->getID(id);
        if (zone && id != UNICODE_STRING_SIMPLE("Etc/Unknown"))
            tz = std::make_shared<NSTimeZone>(name, std::move(zone));
    }
    // Past the limit a new name is still looked up, but each call builds another object, so
    // compare zones with isEqualToTimeZone, not by pointer. Remembered nulls take up places too.
    if (cache.size() < 4096) cache.emplace(name, tz); // bounded: names may come from outside
    return tz;
}

Ref<NSTimeZone>& explicitDefault() {
    static Ref<NSTimeZone> tz;
    return tz;
}

} // namespace

Ref<NSTimeZone> NSTimeZone::timeZoneWithName(const std::string& name) { return cachedZone(name); }

Ref<NSTimeZone> NSTimeZone::GMT() { return cachedZone("GMT"); }
Ref<NSTimeZone> NSTimeZone::UTC() { return cachedZone("UTC"); }

Ref<NSTimeZone> NSTimeZone::systemTimeZone() {
    Ref<NSTimeZone> tz = cachedZone(Device::current().timeZoneName());
    return tz ? tz : GMT();
}

Ref<NSTimeZone> NSTimeZone::defaultTimeZone() {
    {
        // The inner scope ends the lock before systemTimeZone(), which takes the same mutex in
        // cachedZone and would otherwise deadlock. The returned copy is made while the lock is
        // still held.
        std::lock_guard<std::mutex> g(zoneLock());
        if (explicitDefault()) return explicitDefault();
    }
    return systemTimeZone();
}

void NSTimeZone::setDefaultTimeZone(Ref<NSTimeZone> tz) {
    std::lock_guard<std::mutex> g(zoneLock());
    explicitDefault() = std::move(tz);
}

Ref<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(NSInteger seconds) {
    // The bounds themselves are allowed. They also keep the millisecond offset below within 32
    // bits: 64800 s becomes 64800000.
    if (seconds < -18 * 3600 || seconds > 18 * 3600) return nullptr;
    const long a = std::labs(seconds);
    char name[32];
    // Seconds appear in the name just when they are not zero: -19800 gives "GMT-0530", 3661 gives
    // "GMT+010101".
    if (a % 60)
        std::snprintf(name, sizeof name, "GMT%c%02ld%02ld%02ld", seconds < 0 ? '-' : '+',
                      a / 3600, a / 60 % 60, a % 60);
    else
        std::snprintf(name, sizeof name, "GMT%c%02ld%02ld", seconds < 0 ? '-' : '+', a / 3600,
                      a / 60 % 60);
    // Has to come before the lock, since GMT() takes it as well.
    if (seconds == 0) return GMT();
    {
        std::lock_guard<std::mutex> g(zoneLock());
        static std::map<NSInteger, Ref<NSTimeZone>> fixed;
        auto it = fixed.find(seconds);
        if (it != fixed.end()) return it->second;
        std::unique_ptr<icu::TimeZone> zone(
            new icu::SimpleTimeZone(int32_t(seconds * 1000), toICU(name)));
        auto tz = std::make_shared<NSTimeZone>(name, std::move(zone));
        fixed.emplace(seconds, tz);
        return tz;
    }
}

Ref<NSTimeZone> NSTimeZone::timeZoneWithAbbreviation(const std::string& abbreviation) {
    // An abbreviation leads to a region, not to a fixed offset: "EST" and "EDT" both give
    // America/New_York, whose offset still changes over the year. The match is case-sensitive.
    static const std::map<std::string, std::string> known = {
        {"GMT", "GMT"}, {"UTC", "UTC"}, {"BST", "Europe/London"}, {"WET", "Europe/Lisbon"},
        {"WEST", "Europe/Lisbon"}, {"CET", "Europe/Paris"}, {"CEST", "Europe/Paris"},
        {"EET", "Europe/Athens"}, {"EEST", "Europe/Athens"}, {"MSK", "Europe/Moscow"},
        {"IST", "Asia/Kolkata"}, {"PKT", "Asia/Karachi"}, {"ICT", "Asia/Bangkok"},
        {"HKT", "Asia/Hong_Kong"}, {"SGT", "Asia/Singapore"}, {"JST", "Asia/Tokyo"},
        {"KST", "Asia/Seoul"}, {"EST", "America/New_York"}, {"EDT", "America/New_York"},
        {"CST", "America/Chicago"}, {"CDT", "America/Chicago"}, {"MST", "America/Denver"},
        {"MDT", "America/Denver"}, {"PST", "America/Los_Angeles"},
        {"PDT", "America/Los_Angeles"}, {"AKST", "America/Juneau"},
        {"AKDT", "America/Juneau"}, {"HST", "Pacific/Honolulu"}, {"BRT", "America/Sao_Paulo"},
        {"ART", "America/Argentina/Buenos_Aires"}, {"NZST", "Pacific/Auckland"},
        {"NZDT", "Pacific/Auckland"}, {"AEST", "Australia/Sydney"},
        {"AEDT", "Australia/Sydney"},
    };
    auto it = known.find(abbreviation);
    return it == known.end() ? nullptr : timeZoneWithName(it->second);
}

std::vector<std::string> NSTimeZone::knownTimeZoneNames() {
    std::vector<std::string> names;
    UErrorCode status = U_ZERO_ERROR;
    // Canonical location IDs leave out aliases and zones tied to no place, so timeZoneWithName
    // accepts names that are not in this list, such as "UTC".
    std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createTimeZoneIDEnumeration(
        UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
    if (U_FAILURE(status) || !ids) return names;
    while (const char* id = ids->next(nullptr, status)) {
        if (U_FAILURE(status)) break;
        names.emplace_back(id);
    }
    return names;
}

NSInteger NSTimeZone::secondsFromGMTForDate(NSDate date) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // `false` marks the date as a UTC instant, not local wall time. New York in summer gives
    // -18000000 and 3600000, so the result is -14400.
    zone_->getOffset(toUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    return NSInteger(raw + dst) / 1000;
}

bool NSTimeZone::isDaylightSavingTimeForDate(NSDate date) const {
    return daylightSavingTimeOffsetForDate(date) != 0;
}

NSTimeInterval NSTimeZone::daylightSavingTimeOffsetForDate(NSDate date) const {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffset(toUDate(date), false, raw, dst, status);
    return U_FAILURE(status) ? 0 : dst / 1000.0;
}

std::optional<NSDate> NSTimeZone::nextDaylightSavingTimeTransitionAfterDate(NSDate date) const {
    auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone_.get());
    if (!basic) return std::nullopt;
    icu::TimeZoneTransition tr;
    UDate at = toUDate(date);
    // Transitions that only rename the zone or move its raw offset are not daylight-saving
    // changes; skip them.
    for (int guard = 0; guard < 64 && basic->getNextTransition(at, false, tr); ++guard) {
        // The next search starts strictly after this transition, because `false` excludes the
        // start time; otherwise the loop would find the same one again.
        at = tr.getTime();
        const icu::TimeZoneRule* from = tr.getFrom();
        const icu::TimeZoneRule* to = tr.getTo();
        if (from && to && from->getDSTSavings() != to->getDSTSavings()) return fromUDate(at);
    }
    // Reached when no transition is left or when 64 in a row left the savings unchanged.
    return std::nullopt;
}

std::string NSTimeZone::abbreviationForDate(NSDate date) const {
    icu::UnicodeString s;
    // The fixed locale keeps the result independent of the user's language; the flag picks between
    // forms such as "EST" and "EDT".
    zone_->getDisplayName(isDaylightSavingTimeForDate(date), icu::TimeZone::SHORT,
                          icu::Locale("en", "US"), s);
    return fromICU(s);
}

std::string NSTimeZone::localizedNameLocale(NSTimeZoneNameStyle style, Ref<NSLocale> locale) const {
    if (!locale) locale = NSLocale::currentLocale();
    icu::TimeZone::EDisplayType type = icu::TimeZone::LONG;
    bool daylight = false;
    switch (style) {
    case NSTimeZoneNameStyleStandard: break;
    case NSTimeZoneNameStyleShortStandard: type = icu::TimeZone::SHORT; break;
    case NSTimeZoneNameStyleDaylightSaving: daylight = true; break;
    case NSTimeZoneNameStyleShortDaylightSaving:
        type = icu::TimeZone::SHORT;
        daylight = true;
        break;
    case NSTimeZoneNameStyleGeneric: type = icu::TimeZone::LONG_GENERIC; break;
    case NSTimeZoneNameStyleShortGeneric: type = icu::TimeZone::SHORT_GENERIC; break;
    }
    icu::UnicodeString s;
    zone_->getDisplayName(daylight, type, locale->icuLocale(), s);
    return fromICU(s);
}

std::string NSTimeZone::description() const {
    // One instant serves all the queries, so offset, abbreviation and daylight mark agree even if
    // a change happens in between.
    const NSDate now = NSDate::date();
    const NSInteger off = secondsFromGMTForDate(now);
    return name_ + " (" + abbreviationForDate(now) + ") offset " + std::to_string(off) +
           (isDaylightSavingTimeForDate(now) ? " (Daylight)" : "");
}
