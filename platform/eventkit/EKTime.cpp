// Stored times: a moment for zoned items, a clock time read as UTC for floating ones.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <unicode/basictz.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include "eventkit/EKInternal.h"
#include "foundation/NSLog.h"

namespace {

std::mutex& zonesLock() {
    static std::mutex lock;
    return lock;
}

// Zones by name, each made once: the database's, and those of kept VTIMEZONEs as registered.
std::map<std::string, Ref<NSTimeZone>>& namedZones() {
    static std::map<std::string, Ref<NSTimeZone>> zones;
    return zones;
}

std::map<std::string, EKCustomZone>& customZones() {
    static std::map<std::string, EKCustomZone> zones;
    return zones;
}

// The zone a kept block's name falls back to ("" when the name is of no kept block).
std::string fallbackOfCustomName(const std::string& name) {
    const size_t space = name.find(' ');
    if (space == std::string::npos || space == 0 || name.size() < space + 19 || name[space + 17] != ' ') return "";
    for (size_t i = space + 1; i <= space + 16; ++i)
        if (!std::isxdigit((unsigned char)name[i])) return "";
    return name.substr(0, space);
}

} // namespace

std::string EKCustomZoneName(const std::string& fallback, const std::string& tzid, const std::string& text) {
    // FNV-1a over the TZID and the block: names are stored in rows, so the hash must never
    // change with the compiler or the library.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    };
    mix(tzid);
    mix(std::string(1, '\n'));
    mix(text);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)h);
    return fallback + " " + hex + " " + tzid;
}

std::string EKCustomZoneFallback(const std::string& name) { return fallbackOfCustomName(name); }

Ref<NSTimeZone> EKRegisterCustomZone(const std::string& name, const std::string& tzid, const std::string& text,
                                     std::unique_ptr<icu::TimeZone> rules) {
    std::lock_guard<std::mutex> g(zonesLock());
    auto& custom = customZones();
    if (auto hit = custom.find(name); hit != custom.end()) return hit->second.zone;
    auto zone = std::make_shared<NSTimeZone>(name, std::move(rules));
    custom.emplace(name, EKCustomZone{zone, tzid, text});
    namedZones()[name] = zone; // replaces a fallback handed out before
    return zone;
}

std::optional<EKCustomZone> EKCustomZoneNamed(const std::string& name) {
    std::lock_guard<std::mutex> g(zonesLock());
    auto& custom = customZones();
    auto hit = custom.find(name);
    if (hit == custom.end()) return std::nullopt;
    return hit->second;
}

Ref<NSTimeZone> EKZoneNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    std::lock_guard<std::mutex> g(zonesLock());
    auto& zones = namedZones();
    auto it = zones.find(name);
    if (it != zones.end()) return it->second;
    Ref<NSTimeZone> z;
    if (std::string fallback = fallbackOfCustomName(name); !fallback.empty()) {
        // A kept block's zone that no calendar of the store registered (its block is gone or
        // cannot be read): its times are instants still, in the zone it was stored in.
        z = NSTimeZone::timeZoneWithName(fallback);
        NSLog("Calendar store: no readable time-zone block for \"" + name.substr(fallback.size() + 18) + "\"; its times are in " +
              (z ? fallback : std::string("UTC")));
        if (!z) z = NSTimeZone::UTC();
    } else {
        z = NSTimeZone::timeZoneWithName(name);
    }
    // Unknown names are not kept: a name from outside must not grow the table.
    if (z) zones.emplace(name, z);
    return z;
}

Ref<NSTimeZone> EKZoneOfRow(const std::string& tz) {
    if (auto z = EKZoneNamed(tz)) return z;
    return NSTimeZone::defaultTimeZone();
}

double EKWallOfMoment(double moment, const NSTimeZone& zone) {
    return moment + (double)zone.secondsFromGMTForDate(NSDate::dateWithTimeIntervalSinceReferenceDate(moment));
}

double EKMomentOfWall(double wall, const NSTimeZone& zone) {
    const icu::TimeZone& tz = zone.icuTimeZone();
    UDate udate = (wall + NSTimeIntervalSince1970) * 1000.0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&tz)) {
        basic->getOffsetFromLocal(udate, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    } else {
        tz.getOffset(udate, true, raw, dst, status);
    }
    if (U_FAILURE(status)) return wall;
    return wall - (raw + dst) / 1000.0;
}

NSDate EKMomentFromStored(double stored, const std::string& tz) {
    if (!tz.empty() && EKZoneNamed(tz)) return NSDate::dateWithTimeIntervalSinceReferenceDate(stored);
    return NSDate::dateWithTimeIntervalSinceReferenceDate(
        EKMomentOfWall(stored, *NSTimeZone::defaultTimeZone()));
}

double EKStoredFromMoment(NSDate moment, const std::string& tz) {
    double t = moment.timeIntervalSinceReferenceDate();
    if (!tz.empty() && EKZoneNamed(tz)) return t;
    return EKWallOfMoment(t, *NSTimeZone::defaultTimeZone());
}

namespace {

// Days and dates of the proleptic Gregorian calendar, as gmtime_r and timegm count them, by
// arithmetic alone (no lock of the C library's zone state): days since 1970-01-01, in eras of
// 400 years that start on 1 March.
long long floorDivide(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

long long EKDaysFromCivil(long long y, long long m, long long d) {
    y -= m <= 2;
    const long long era = floorDivide(y, 400);
    const long long yoe = y - era * 400;                                   // [0, 399]
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1; // [0, 365]
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // [0, 146096]
    return era * 146097 + doe - 719468;
}

void EKCivilFromDays(long long days, int* year, int* month, int* day) {
    const long long z = days + 719468;
    const long long era = floorDivide(z, 146097);
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    *day = int(doy - (153 * mp + 2) / 5 + 1);
    *month = int(mp < 10 ? mp + 3 : mp - 9);
    *year = int(yoe + era * 400 + (*month <= 2));
}

EKWall EKWallFromStored(double stored) {
    const long long t = (long long)std::floor(stored + NSTimeIntervalSince1970);
    const long long days = floorDivide(t, 86400), seconds = t - days * 86400;
    EKWall w;
    EKCivilFromDays(days, &w.year, &w.month, &w.day);
    w.hour = int(seconds / 3600), w.minute = int(seconds / 60 % 60), w.second = int(seconds % 60);
    return w;
}

double EKStoredFromWall(const EKWall& w) {
    // Fields out of their ranges count on, as timegm takes them: month 13 is January of the
    // next year, day 0 the last of the month before, second 60 the next minute.
    const long long months = (long long)w.month - 1;
    const long long year = w.year + floorDivide(months, 12), month = months - floorDivide(months, 12) * 12 + 1;
    const long long days = EKDaysFromCivil(year, month, 1) + w.day - 1;
    return double(days * 86400 + (long long)w.hour * 3600 + (long long)w.minute * 60 + w.second) - NSTimeIntervalSince1970;
}

EKWallConverter::EKWallConverter(Ref<NSTimeZone> zone, bool readChanges) : zone_(std::move(zone)) {
    if (zone_ && readChanges) changes_ = dynamic_cast<const icu::BasicTimeZone*>(&zone_->icuTimeZone());
}

namespace {

// The stretches of clock time of one offset learnt so far, by zone, on this thread: each series
// of a fetch in a zone walks mostly the same ones, so their changes are read once. The zone is
// held, so its address names no other while it is here.
struct LearntOffsets {
    Ref<NSTimeZone> zone;
    struct Stretch {
        double from, to, offset;
    };
    std::vector<Stretch> stretches;
};

std::vector<LearntOffsets>& learntOffsets() {
    thread_local std::vector<LearntOffsets> learnt;
    return learnt;
}

} // namespace

double EKWallConverter::momentOfWall(double wall) {
    if (!zone_) return wall;
    if (wall >= from_ && wall < to_) return wall - offset_;
    std::vector<LearntOffsets>& learnt = learntOffsets();
    LearntOffsets* known = nullptr;
    if (changes_) {
        for (auto& l : learnt)
            if (l.zone.get() == zone_.get()) known = &l;
        if (known)
            for (const auto& st : known->stretches)
                if (wall >= st.from && wall < st.to) {
                    from_ = st.from, to_ = st.to, offset_ = st.offset;
                    return wall - offset_;
                }
    }
    const double moment = EKMomentOfWall(wall, *zone_);
    if (changes_ && learn(wall, moment)) {
        constexpr size_t kZones = 16, kStretches = 512;
        if (!known) {
            if (learnt.size() >= kZones) learnt.clear();
            known = &learnt.emplace_back(LearntOffsets{zone_, {}});
        }
        if (known->stretches.size() >= kStretches) known->stretches.clear();
        known->stretches.push_back({from_, to_, offset_});
    }
    return moment;
}

// Takes as known the clock times around `wall` that have its one offset: those from a day after
// the zone's last change of offset before `moment` to a day before its next change, where no
// clock time is skipped or repeated. Clock times nearer a change are left to EKMomentOfWall.
bool EKWallConverter::learn(double wall, double moment) {
    constexpr double kMargin = 86400;
    auto total = [](const icu::TimeZoneRule* rule) { return (rule->getRawOffset() + rule->getDSTSavings()) / 1000.0; };
    auto seconds = [](UDate t) { return t / 1000.0 - NSTimeIntervalSince1970; };
    const UDate at = (moment + NSTimeIntervalSince1970) * 1000.0;
    icu::TimeZoneTransition before, after;
    double from = -kEKNoEnd, to = kEKNoEnd;
    const double offset = wall - moment;
    if (changes_->getPreviousTransition(at, true, before)) {
        if (total(before.getTo()) != offset) return false;
        from = seconds(before.getTime()) + std::max(total(before.getFrom()), offset) + kMargin;
    }
    if (changes_->getNextTransition(at, false, after)) {
        if (total(after.getFrom()) != offset) return false;
        to = seconds(after.getTime()) + std::min(total(after.getTo()), offset) - kMargin;
    }
    if (!(from <= wall && wall < to)) return false;
    from_ = from, to_ = to, offset_ = offset;
    return true;
}
