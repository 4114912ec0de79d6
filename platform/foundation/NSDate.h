#pragma once
// NSDate: a point in time, seconds since 2001-01-01 00:00:00 UTC. Everything that needs "now"
// asks NSDate::date(), which reads the platform clock; tests and the simulator can pin it.
#include <optional>
#include <string>

using NSTimeInterval = double;

enum NSComparisonResult { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

// Seconds between 1970-01-01 and 2001-01-01.
constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;

class NSDate {
public:
    NSDate() = default; // the reference date
    static NSDate date(); // now, from the platform clock
    static NSDate dateWithTimeIntervalSinceReferenceDate(NSTimeInterval t);
    static NSDate dateWithTimeIntervalSince1970(NSTimeInterval t);
    static NSDate dateWithTimeIntervalSinceNow(NSTimeInterval t);
    static NSDate distantPast();
    static NSDate distantFuture();

    NSTimeInterval timeIntervalSinceReferenceDate() const { return t_; }
    NSTimeInterval timeIntervalSince1970() const { return t_ + NSTimeIntervalSince1970; }
    NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return t_ - other.t_; }
    NSTimeInterval timeIntervalSinceNow() const;
    NSDate dateByAddingTimeInterval(NSTimeInterval d) const { return NSDate(t_ + d); }
    NSComparisonResult compare(const NSDate& other) const;
    bool isEqualToDate(const NSDate& other) const { return t_ == other.t_; }
    NSDate earlierDate(const NSDate& other) const { return t_ <= other.t_ ? *this : other; }
    NSDate laterDate(const NSDate& other) const { return t_ >= other.t_ ? *this : other; }
    // ISO 8601 in UTC, for logs and debugging ("2026-12-18 09:00:00 +0000").
    std::string description() const;

    auto operator<=>(const NSDate&) const = default;

private:
    explicit NSDate(NSTimeInterval t) : t_(t) {}
    NSTimeInterval t_ = 0;
};

// The platform clock. Unpinned it follows the system's real time.
namespace PlatformClock {
void pin(NSDate at);          // time stands still at `at`
void advance(NSTimeInterval); // moves a pinned clock forward
void unpin();
bool isPinned();
NSDate now();
} // namespace PlatformClock
