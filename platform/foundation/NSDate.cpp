/*
 * Stores dates as seconds from the 2001 reference date and answers questions about the present
 * through one clock that can be frozen. The clock's flag and frozen time share a single
 * mutex-guarded state. Requests for the current time end in PlatformClock::now(), which picks the
 * frozen value or the system time, so a pin also shifts intervals measured from now.
 */
#include "foundation/NSDate.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

struct ClockState {
    std::mutex lock;
    bool pinned = false;
    NSTimeInterval pinnedAt = 0;
};

ClockState& clockState() {
    static ClockState s;
    return s;
}

// The one place that reads the system's real time.
NSTimeInterval realTimeSinceReferenceDate() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    // Moves the epoch from 1970 to 2001: a Unix time of 978307260 becomes 60, one minute after the
    // reference date.
    return since1970.count() - NSTimeIntervalSince1970;
}

} // namespace

namespace PlatformClock {

void pin(NSDate at) {
    auto& s = clockState();
    std::lock_guard<std::mutex> g(s.lock);
    s.pinned = true;
    s.pinnedAt = at.timeIntervalSinceReferenceDate();
}

void advance(NSTimeInterval d) {
    auto& s = clockState();
    std::lock_guard<std::mutex> g(s.lock);
    // Without a pin this does nothing, so real time cannot be shifted; a negative d moves a pinned
    // clock back.
    if (s.pinned) s.pinnedAt += d;
}

void unpin() {
    auto& s = clockState();
    std::lock_guard<std::mutex> g(s.lock);
    s.pinned = false;
}

bool isPinned() {
    auto& s = clockState();
    std::lock_guard<std::mutex> g(s.lock);
    return s.pinned;
}

NSDate now() {
    auto& s = clockState();
    {
        // The lock covers only the shared flag and value; the system clock is read after it is
        // released.
        std::lock_guard<std::mutex> g(s.lock);
        if (s.pinned) return NSDate::dateWithTimeIntervalSinceReferenceDate(s.pinnedAt);
    }
    return NSDate::dateWithTimeIntervalSinceReferenceDate(realTimeSinceReferenceDate());
}

} // namespace PlatformClock

NSDate NSDate::date() { return PlatformClock::now(); }

NSDate NSDate::dateWithTimeIntervalSinceReferenceDate(NSTimeInterval t) { return NSDate(t); }

NSDate NSDate::dateWithTimeIntervalSince1970(NSTimeInterval t) {
    return NSDate(t - NSTimeIntervalSince1970);
}

NSDate NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval t) {
    return NSDate(PlatformClock::now().t_ + t);
}

// The platform's far dates: year 0001 and year 4001, expressed from the reference date.
NSDate NSDate::distantPast() { return NSDate(-63114076800.0); }
NSDate NSDate::distantFuture() { return NSDate(63113904000.0); }

NSTimeInterval NSDate::timeIntervalSinceNow() const { return t_ - PlatformClock::now().t_; }

NSComparisonResult NSDate::compare(const NSDate& other) const {
    if (t_ < other.t_) return NSOrderedAscending;
    if (t_ > other.t_) return NSOrderedDescending;
    return NSOrderedSame;
}

std::string NSDate::description() const {
    // Whole seconds, rounded down, so 0.5 s before midnight still reads as the old day.
    const double secs = std::floor(t_ + NSTimeIntervalSince1970);
    // NaN and infinity must stop here, because converting them to time_t is undefined behaviour.
    if (!std::isfinite(secs)) return "(invalid date)";
    const std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    // A finite value can still fail: at 1e18 seconds the year no longer fits the int in tm.
    if (!gmtime_r(&tt, &tm)) return "(invalid date)";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d +0000", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}
