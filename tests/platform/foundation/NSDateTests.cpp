// NSDate values and the platform clock that tests and the simulator pin.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "DateTestSupport.h"
#include "foundation/NSDate.h"

namespace {

// Checks date arithmetic and ordering, the text form of dates, and a shared clock that can be
// pinned, moved and freed. The date tests use fixed values and leave the clock alone. The clock
// tests pin it first, read it through NSDate::date() and unpin it at the end, because the pin
// would otherwise stay on for tests that run later in the same process.
TEST(NSDateTest, ReferenceDateAndIntervals) {
    EXPECT_EQ(NSDate().timeIntervalSince1970(), 978307200.0);
    const NSDate a = utc(2026, 12, 18, 9);
    EXPECT_EQ(NSDate::dateWithTimeIntervalSince1970(a.timeIntervalSince1970()), a);
    EXPECT_EQ(a.timeIntervalSinceReferenceDate(), a.timeIntervalSince1970() - 978307200.0);
    const NSDate b = a.dateByAddingTimeInterval(90.5);
    EXPECT_EQ(b.timeIntervalSinceDate(a), 90.5);
    EXPECT_EQ(a.compare(b), NSOrderedAscending);
    EXPECT_EQ(b.compare(a), NSOrderedDescending);
    EXPECT_EQ(a.compare(a), NSOrderedSame);
    EXPECT_EQ(a.earlierDate(b), a);
    EXPECT_EQ(a.laterDate(b), b);
    EXPECT_LT(NSDate::distantPast(), a);
    EXPECT_GT(NSDate::distantFuture(), a);
}

TEST(NSDateTest, DescriptionIsUtcAndRoundsDownToTheSecond) {
    EXPECT_EQ(utc(2026, 12, 18, 9, 0, 5).description(), "2026-12-18 09:00:05 +0000");
    // The interval is -0.5 here. Cutting it towards zero would give 00:00:00 of the new year,
    // rounding down gives the last second of the old one.
    EXPECT_EQ(utc(2001, 1, 1).dateByAddingTimeInterval(-0.5).description(),
              "2000-12-31 23:59:59 +0000");
    EXPECT_EQ(utc(1969, 7, 20, 20, 17).description(), "1969-07-20 20:17:00 +0000");
}

TEST(PlatformClockTest, PinnedClockStandsStillAndMovesOnlyWhenAdvanced) {
    const NSDate at = utc(2026, 12, 18, 9);
    PlatformClock::pin(at);
    EXPECT_TRUE(PlatformClock::isPinned());
    EXPECT_EQ(NSDate::date(), at);
    EXPECT_EQ(NSDate::dateWithTimeIntervalSinceNow(60), at.dateByAddingTimeInterval(60));
    PlatformClock::advance(3600);
    EXPECT_EQ(NSDate::date(), at.dateByAddingTimeInterval(3600));
    EXPECT_EQ(at.timeIntervalSinceNow(), -3600);
    PlatformClock::unpin();
    EXPECT_FALSE(PlatformClock::isPinned());
    // Free again, it reads the real time, which is well past the pinned moment's era start.
    EXPECT_GT(NSDate::date(), utc(2020, 1, 1));
    PlatformClock::advance(1e9); // no effect on a free clock
    EXPECT_LT(NSDate::date(), utc(2100, 1, 1));
}

TEST(PlatformClockTest, ThreadsSeeAConsistentPinnedClock) {
    PlatformClock::pin(utc(2026, 1, 1));
    std::vector<std::thread> threads;
    std::atomic<int> backwards{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            NSDate last = NSDate::date();
            for (int i = 0; i < 2000; ++i) {
                // Only thread 0 moves the clock, once per round, so the final time is exactly 2000
                // seconds on. The other three just read.
                if (t == 0) PlatformClock::advance(1);
                const NSDate now = NSDate::date();
                // The clock only moves forward here, so no thread may read a time earlier than its
                // own last one.
                if (now < last) ++backwards;
                last = now;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(NSDate::date(), utc(2026, 1, 1).dateByAddingTimeInterval(2000));
    PlatformClock::unpin();
}

} // namespace
