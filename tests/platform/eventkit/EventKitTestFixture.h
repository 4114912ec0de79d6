/*
 * Gives each EventKit test a device on its own folder, and short helpers to write moments as clock
 * times and read them back. A test builds an NSDate with at(), hands it to newEvent() or fetch(),
 * and turns the results into text with clock() or starts(). Both directions fall back to the
 * default time zone when no zone is named, so the zone prepared in SetUp decides what a bare clock
 * time means.
 */
#pragma once
// A fresh device with calendar and reminder access granted, in Europe/Berlin, for each test.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSTimeZone.h"
#include "support/TemporaryFolder.h"

class EventKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder comes first, so that the settings below are made on the device that is
        // current once it is in use.
        Device::useFolder(folder_.path());
        Device::current().setSystemVersion("6.0");
        Device::current().setTimeZoneName("Europe/Berlin");
        NSTimeZone::setDefaultTimeZone(nullptr);
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    }

    static Ref<NSTimeZone> zone(const std::string& name) { return NSTimeZone::timeZoneWithName(name); }

    // The moment of a clock time in a zone ("" the device's zone).
    static NSDate at(int y, int mo, int d, int h = 0, int mi = 0, const std::string& tz = "") {
        NSDateComponents c;
        c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
        c.timeZone = tz.empty() ? NSTimeZone::defaultTimeZone() : zone(tz);
        // The result is dereferenced, so the fields have to name a moment that exists.
        return *c.date();
    }

    // "2026-03-29 09:00" in a zone, for messages and comparisons.
    static std::string clock(NSDate d, const std::string& tz = "") {
        auto cal = NSCalendar::currentCalendar()->copy();
        auto comps = cal->componentsInTimeZoneFromDate(tz.empty() ? NSTimeZone::defaultTimeZone() : zone(tz), d);
        char buf[40];
        // Seconds are left out: 09:00:00 and 09:00:59 both read as "09:00".
        std::snprintf(buf, sizeof buf, "%04ld-%02ld-%02ld %02ld:%02ld", (long)comps.year, (long)comps.month,
                      (long)comps.day, (long)comps.hour, (long)comps.minute);
        return buf;
    }

    // The event is only built here, not saved; a test that wants it in the store saves it itself.
    static Ref<EKEvent> newEvent(const Ref<EKEventStore>& store, const std::string& title, NSDate start,
                                 NSTimeInterval duration = 3600) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = title;
        e->startDate = start;
        e->endDate = start.dateByAddingTimeInterval(duration);
        e->calendar = store->defaultCalendarForNewEvents();
        return e;
    }

    static std::vector<Ref<EKEvent>> fetch(const Ref<EKEventStore>& store, NSDate from, NSDate to,
                                           std::optional<std::vector<Ref<EKCalendar>>> cals = std::nullopt) {
        auto events = store->eventsMatchingPredicate(store->predicateForEventsWithStartDateEndDateCalendars(from, to, cals));
        // std::sort keeps no order among equal starts, so a test should not rely on the order of
        // events that begin together.
        std::sort(events.begin(), events.end(),
                  [](const Ref<EKEvent>& a, const Ref<EKEvent>& b) { return a->startDate < b->startDate; });
        return events;
    }

    static std::vector<std::string> starts(const std::vector<Ref<EKEvent>>& events, const std::string& tz = "") {
        std::vector<std::string> out;
        for (auto& e : events) out.push_back(clock(e->startDate, tz));
        return out;
    }

    TemporaryFolder folder_;
};
