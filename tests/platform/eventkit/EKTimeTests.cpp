// Clock times of stored times and back, worked out without the C library, against the C
// library's own gmtime_r and timegm.
#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include "eventkit/EKInternal.h"
#include "foundation/NSDate.h"

namespace {

std::string text(const EKWall& w) {
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", w.year, w.month, w.day, w.hour, w.minute, w.second);
    return out;
}

EKWall libraryWall(double stored) {
    const time_t t = (time_t)std::floor(stored + NSTimeIntervalSince1970);
    struct tm tm;
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double libraryStored(const EKWall& w) {
    struct tm tm{};
    tm.tm_year = w.year - 1900, tm.tm_mon = w.month - 1, tm.tm_mday = w.day;
    tm.tm_hour = w.hour, tm.tm_min = w.minute, tm.tm_sec = w.second;
    return (double)timegm(&tm) - NSTimeIntervalSince1970;
}

TEST(EKTimeTest, ClockTimesAgreeWithTheCLibraryFromYear1To9999) {
    // The ends of the years kept, leap days of the centuries, times before 2001 and within a
    // second.
    const EKWall walls[] = {{1, 1, 1, 0, 0, 0},      {9999, 12, 31, 23, 59, 59}, {1600, 2, 29, 12, 0, 0},
                            {1700, 3, 1, 0, 0, 0},   {1900, 2, 28, 23, 59, 59},  {2000, 2, 29, 6, 30, 0},
                            {2001, 1, 1, 0, 0, 0},   {1969, 12, 31, 23, 59, 59}, {2100, 3, 1, 0, 0, 1}};
    for (const EKWall& w : walls) {
        SCOPED_TRACE(text(w));
        const double stored = libraryStored(w);
        EXPECT_EQ(EKStoredFromWall(w), stored);
        EXPECT_EQ(text(EKWallFromStored(stored)), text(w));
        EXPECT_EQ(text(EKWallFromStored(stored + 0.75)), text(w));
    }
    // Every twelfth day or so over the years, at every time of day in turn.
    const double first = libraryStored({1, 1, 1, 0, 0, 0}), last = libraryStored({9999, 12, 31, 23, 59, 59});
    int differ = 0;
    for (double stored = first; stored <= last && differ < 5; stored += 1000003.0) {
        const EKWall ours = EKWallFromStored(stored), theirs = libraryWall(stored);
        if (text(ours) != text(theirs) || EKStoredFromWall(ours) != stored) {
            ADD_FAILURE() << stored << ": " << text(ours) << " against " << text(theirs);
            ++differ;
        }
    }
}

TEST(EKTimeTest, FieldsOutOfRangeCountOnAsTimegmTakesThem) {
    const EKWall walls[] = {{2025, 13, 1, 9, 0, 0},   {2025, 0, 31, 9, 0, 0},    {2024, 3, 0, 0, 0, 0},
                            {2023, 12, 31, 23, 59, 60}, {2025, 1, 1, -1, 0, 0},  {2025, -11, 15, 0, 0, 0},
                            {2025, 2, 30, 25, 61, -5},  {2026, 1, 367, 0, 0, 0}, {2026, 25, -40, 0, -90, 0}};
    for (const EKWall& w : walls) {
        SCOPED_TRACE(text(w));
        EXPECT_EQ(EKStoredFromWall(w), libraryStored(w));
    }
}

} // namespace
