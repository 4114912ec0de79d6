// Stored times: a moment for zoned items, a clock time read as UTC for floating ones.
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <unicode/basictz.h>
#include "eventkit/EKInternal.h"

Ref<NSTimeZone> EKZoneNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    // Zones are immutable; each is made once.
    static std::mutex lock;
    static std::map<std::string, Ref<NSTimeZone>> zones;
    std::lock_guard<std::mutex> g(lock);
    auto it = zones.find(name);
    if (it != zones.end()) return it->second;
    auto z = NSTimeZone::timeZoneWithName(name);
    zones.emplace(name, z);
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

EKWall EKWallFromStored(double stored) {
    time_t t = (time_t)std::floor(stored + NSTimeIntervalSince1970);
    struct tm tm;
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double EKStoredFromWall(const EKWall& w) {
    struct tm tm{};
    tm.tm_year = w.year - 1900;
    tm.tm_mon = w.month - 1;
    tm.tm_mday = w.day;
    tm.tm_hour = w.hour;
    tm.tm_min = w.minute;
    tm.tm_sec = w.second;
    return (double)timegm(&tm) - NSTimeIntervalSince1970;
}
