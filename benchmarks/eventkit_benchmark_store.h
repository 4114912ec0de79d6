#pragma once
// The generated calendar the event-store benchmarks share: 10,000 events over 2026 in Berlin
// time, of which every 20th (500) repeats, daily every other day, weekly on two days or weekly
// without end, giving about 35,000 occurrences in the year. Made once per process in a device
// folder of its own, which later calls select again.
#include <map>
#include <utility>
#include <string>
#include "eventkit/EventKit.h"
#include "foundation/Device.h"
#include "foundation/NSTimeZone.h"

namespace EventKitBenchmarkStore {

inline NSDate day(int dayOfYear, int hour) {
    // 2026-01-01 00:00 Berlin is 2025-12-31 23:00 UTC.
    return NSDate::dateWithTimeIntervalSinceReferenceDate(788914800.0 + dayOfYear * 86400.0 + hour * 3600.0);
}

inline void fill(const Ref<EKEventStore>& store, int events, int repeatEvery) {
    auto cal = store->defaultCalendarForNewEvents();
    for (int i = 0; i < events; ++i) {
        auto e = EKEvent::eventWithEventStore(store);
        e->title = "Event " + std::to_string(i % 3000);
        e->calendar = cal;
        e->startDate = day(i % 365, 8 + i % 10);
        e->endDate = e->startDate.dateByAddingTimeInterval(3600);
        if (repeatEvery > 0 && i % repeatEvery == 0) {
            int kind = (i / repeatEvery) % 4;
            if (kind == 0)
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyDaily, 2, EKRecurrenceEnd::recurrenceEndWithOccurrenceCount(120))});
            else if (kind == 1)
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
                    EKRecurrenceFrequencyWeekly, 1, {EKRecurrenceDayOfWeek::dayOfWeek(EKMonday), EKRecurrenceDayOfWeek::dayOfWeek(EKThursday)},
                    {}, {}, {}, {}, {}, std::nullopt)});
            else
                e->setRecurrenceRules({EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
                    EKRecurrenceFrequencyWeekly, 1, std::nullopt)});
        }
        store->saveEventSpanCommitError(e, EKSpanFutureEvents, false);
    }
    store->commit();
}

// Selects the device holding a calendar of this many events (every 20th repeating), making it
// on the first call. A benchmark that changes the calendar names a copy of its own.
inline void useCalendar(int events, const std::string& copy = "") {
    static std::map<std::pair<int, std::string>, std::string> folders;
    auto it = folders.find({events, copy});
    if (it != folders.end()) {
        Device::useFolder(it->second);
        return;
    }
    Device::useTemporaryFolder();
    Device::current().setTimeZoneName("Europe/Berlin");
    NSTimeZone::setDefaultTimeZone(nullptr);
    Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
    Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
    fill(EKEventStore::make(), events, 20);
    folders[{events, copy}] = Device::current().folder();
}

} // namespace EventKitBenchmarkStore
