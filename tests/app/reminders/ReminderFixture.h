#pragma once
// A device with a pinned clock in Berlin, and short ways to write date components and
// reminder values.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDate.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSTimeZone.h"
#include "reminders/BV_ReminderValues.h"

class PinnedClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setLocaleIdentifier("en_US");
        PlatformClock::pin(local(2026, 12, 18, 15, 0));
    }
    void TearDown() override {
        PlatformClock::unpin();
        Device::useTemporaryFolder();
    }
    // A local time of the device's zone.
    static NSDate local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        NSDateComponents c;
        c.year = y;
        c.month = mo;
        c.day = d;
        c.hour = h;
        c.minute = mi;
        c.second = s;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
};

// A day without a time.
inline NSDateComponents day(int y, int mo, int d) {
    NSDateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    return c;
}
// A timed day, floating (no zone) unless a zone is named.
inline NSDateComponents at(int y, int mo, int d, int h, int mi, const char* zone = nullptr) {
    NSDateComponents c = day(y, mo, d);
    c.hour = h;
    c.minute = mi;
    if (zone) c.timeZone = NSTimeZone::timeZoneWithName(zone);
    return c;
}

inline BV_ReminderValues titled(const std::string& id, std::optional<std::string> title) {
    BV_ReminderValues v;
    v.setCalendarItemIdentifier(id);
    v.title = std::move(title);
    return v;
}
