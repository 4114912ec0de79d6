#pragma once
// Helpers for the date, calendar and text tests: instants written as UTC civil times (worked
// out here, independently of ICU) and a fresh device with a chosen locale and time zone.
#include <gtest/gtest.h>
#include <string>
#include "foundation/Device.h"
#include "foundation/NSDate.h"
#include "foundation/NSTimeZone.h"

// Days from 1970-01-01 to a proleptic Gregorian date.
inline long daysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + long(doe) - 719468;
}

inline NSDate utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    const double secs = double(daysFromCivil(y, unsigned(m), unsigned(d))) * 86400.0 +
                        hh * 3600.0 + mm * 60.0 + ss;
    return NSDate::dateWithTimeIntervalSince1970(secs);
}

// Each test starts on a new device, set to `locale` and `zone`, with the clock free.
class DeviceTest : public testing::Test {
protected:
    void useDevice(const std::string& locale, const std::string& zone) {
        Device::useTemporaryFolder();
        Device::current().setLocaleIdentifier(locale);
        Device::current().setTimeZoneName(zone);
    }
    void SetUp() override { useDevice("en_US", "Europe/Berlin"); }
    void TearDown() override {
        NSTimeZone::setDefaultTimeZone(nullptr);
        PlatformClock::unpin();
    }
};
