// The stored text of date components read back: the six numbers or "-", then the zone's name,
// which may hold blanks.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "eventkit/EKInternal.h"
#include "foundation/NSTimeZone.h"

namespace {

constexpr NSInteger U = NSDateComponentUndefined;

struct Decoding {
    const char* text;
    bool read;
    NSInteger year, month, day, hour, minute, second;
    const char* zone; // "" for none
};

TEST(StoredComponents, TextsReadBackAsWrittenAndMalformedOnesAreNone) {
    const Decoding cases[] = {
        {"2026 12 1 9 30 0 Europe/Berlin", true, 2026, 12, 1, 9, 30, 0, "Europe/Berlin"},
        {"2026 12 1 - - - -", true, 2026, 12, 1, U, U, U, ""},
        {"- - - - - - -", true, U, U, U, U, U, U, ""},
        {"-5 1 1 0 0 0 UTC", true, -5, 1, 1, 0, 0, 0, "UTC"},
        {"2026  12\t1 9 30 0   America/New_York", true, 2026, 12, 1, 9, 30, 0, "America/New_York"},
        {"2026 12 1 9 30 0 Asia/Tokyo\nmore", true, 2026, 12, 1, 9, 30, 0, "Asia/Tokyo"},
        {"2026 12 1\n9 30 0\nUTC", true, 2026, 12, 1, 9, 30, 0, "UTC"},
        {"", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0    ", false, 0, 0, 0, 0, 0, 0, ""},
        {"2026 12 1 9 30 0 \nUTC", true, 2026, 12, 1, 9, 30, 0, "UTC"},
    };
    for (const Decoding& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<NSDateComponents> d = EKDecodeComponents(c.text);
        ASSERT_EQ(d.has_value(), c.read);
        if (!d) continue;
        EXPECT_EQ(d->year, c.year);
        EXPECT_EQ(d->month, c.month);
        EXPECT_EQ(d->day, c.day);
        EXPECT_EQ(d->hour, c.hour);
        EXPECT_EQ(d->minute, c.minute);
        EXPECT_EQ(d->second, c.second);
        EXPECT_EQ(d->timeZone ? d->timeZone->name() : "", c.zone);
    }
}

TEST(StoredComponents, WrittenComponentsReadBackTheSame) {
    NSDateComponents c;
    c.year = 2027, c.month = 2, c.day = 28, c.hour = 23, c.minute = 59;
    c.timeZone = NSTimeZone::timeZoneWithName("Australia/Sydney");
    for (bool zoned : {true, false}) {
        NSDateComponents one = c;
        if (!zoned) one.timeZone = nullptr;
        const auto back = EKDecodeComponents(EKEncodeComponents(one));
        ASSERT_TRUE(back);
        EXPECT_EQ(EKEncodeComponents(*back), EKEncodeComponents(one));
    }
}

} // namespace
